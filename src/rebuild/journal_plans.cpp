// The journal's plans: before a message makes anything in the spool or the
// backup folder, a line names the message, and a line names each new
// message it may make, and those lines are on the disk. Every message the
// scan will read is planned right after the intake, so the flush that puts
// the plans on the disk runs while the scan does; new message names are
// planned some hundreds ahead of the last one taken, each time a flush
// begins, so the flushes the run makes for its removals carry them too. A
// run waits for the disk only when it comes to a change before the flush
// that carries its plan is done.

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dos/ascii_case.h"
#include "dos/dos_error.h"
#include "dos/host_paths.h"
#include "dos/storage/held_file_shortcuts.h"
#include "rebuild/rebuild.h"
#include "rebuild/sequence_codes.h"

namespace rebuild {

namespace {

using context::InFolder;

// How many new message names beyond the last one taken are planned when a
// flush begins: more than a run takes while a flush or two are under way.
constexpr int kCodesAhead = 512;

int PlaceOf(SequencePosition position) {
  return position.high * 26 + position.low;
}

int EntriesFrom(const scan::AttachmentTable& table, int first) {
  int count = 0;
  for (int number = first;
       number <= table.Count() &&
       table.Entry(number).MsgName == table.Entry(first).MsgName;
       ++number) {
    ++count;
  }
  return count;
}

// Plans new message names until kCodesAhead are planned beyond the last
// one taken, or none is left: one "codes" line.
void PlanCodes(context::RunContext& context, const config::Settings& settings,
               RebuildState& state) {
  JournalPlans& plans = state.Plans;
  const SequencePosition used{state.SeqHigh, state.SeqLow};
  // What lies behind the last name taken is done with.
  plans.codes.erase(plans.codes.begin(),
                    plans.codes.upper_bound(PlaceOf(used)));
  if (PlaceOf(plans.next) < PlaceOf(used)) plans.next = used;
  const std::uint64_t begun = state.Removals.FlushesBegun();
  std::string line = "codes";
  FreeCodes free(context, settings);
  while (plans.codes.size() < static_cast<std::size_t>(kCodesAhead) &&
         free.Advance(plans.next)) {
    plans.codes[PlaceOf(plans.next)] = begun;
    line += " " + NewMessageName(plans.next);
  }
  if (line.size() > 5) state.Journal.Add(line);
}

void Prepare(context::RunContext& context, const config::Settings& settings,
             RebuildState& state) {
  if (state.Plans.prepared) return;
  state.Plans.prepared = true;
  std::vector<std::string> dirs;
  try {
    dirs = {context.paths.Directory(settings.OriginalPath),
            context.paths.Directory(settings.BackupPath),
            context.paths.Directory(settings.WorkPath)};
  } catch (const dos::DosError&) {
    // A folder that vanished: the flush meets it and fails.
    dirs = {dos::HostParent(state.Journal.path())};
  }
  state.Removals.Prepare(
      std::move(dirs), &state.Journal,
      [&context, &settings, &state] { PlanCodes(context, settings, state); },
      [&context, &settings, &state](const std::string& message,
                                    std::vector<std::string> pairs) {
        WithdrawWrittenTo(context, settings, state, message, pairs);
      });
}

// Whether `file` (an upper-case spool name) is a file of the message
// `key` (upper case): "0AB001" and "0AB001.D" are, "0AB0012.D" is not.
bool FileOfMessage(const std::string& file, const std::string& key) {
  return file.starts_with(key) &&
         (file.size() == key.size() || file[key.size()] == '.');
}

// A file of a message that is not as the intake found it: its upper-case
// name, and whether it is still the same file (the host knows its
// identity, and it is the one it was), only written to since.
struct Changed {
  std::string file;  // "" when none changed
  bool same_file = false;
};

// The first of the message's files (upper-case names, with their stamps
// now) that is not as the intake found it. A file that came or went since
// counts too. The intake's stamps of the message are done with then.
Changed ChangedSinceIntake(RebuildState& state, const std::string& key,
                           const std::map<std::string, FileStamp>& now) {
  std::map<std::string, FileStamp> then;
  auto it = std::lower_bound(state.IntakeStamps.begin(),
                             state.IntakeStamps.end(), key,
                             [](const RebuildState::IntakeStamp& a,
                                const std::string& b) { return a.name < b; });
  for (; it != state.IntakeStamps.end() && it->name.starts_with(key); ++it) {
    if (!it->taken && FileOfMessage(it->name, key)) {
      then.emplace(it->name, std::move(it->stamp));
      it->taken = true;
    }
  }
  for (const auto& [file, stamp] : now) {
    auto was = then.find(file);
    if (was == then.end()) return {file, false};
    if (was->second != stamp) {
      return {file, !stamp.identity.empty() &&
                        stamp.identity == was->second.identity};
    }
  }
  for (const auto& [file, stamp] : then) {
    if (now.count(file) == 0) return {file, false};
  }
  return {};
}

// The message's files in the spool, each with its stamp now, and the
// journal's "begin" line that records them and its number of entries; or,
// when they are no longer what the intake read, false and the log line.
bool BeginMessage(context::RunContext& context,
                  const config::Settings& settings,
                  const scan::AttachmentTable& table, RebuildState& state,
                  const std::string& name) {
  state.Originals.clear();
  FileStamp data, control;
  std::map<std::string, FileStamp> now;  // by upper-case name
  std::map<std::string, std::string> shown;
  for (const std::string& path :
       context.paths.Match(InFolder(settings.OriginalPath, name + ".?"))) {
    const FileStamp stamp =
        StampOf(context.paths.fs(), path, /*identity=*/true);
    const std::string base = dos::UpperAsciiCopy(dos::HostBaseName(path));
    if (base.ends_with(".D")) data = stamp;
    if (base.ends_with(".X")) control = stamp;
    state.Originals.push_back({path, stamp});
    now[base] = stamp;
    shown[base] = dos::HostBaseName(path);
  }
  if (state.IntakeStamped) {
    const Changed changed =
        ChangedSinceIntake(state, dos::UpperAsciiCopy(name), now);
    if (!changed.file.empty()) {
      // What the run read of it (the work copy every entry is built from)
      // may be cut short: a data file still being written when the intake
      // copied it. The next run reads it again, whole, and so rebuilds it
      // whole: the new messages an interrupted run made of it leave the
      // spool with this message's clean-up. Not where another file took
      // the name: they are then the only copy of the message they were
      // made from, and stay.
      state.Originals.clear();
      state.ChangedSinceRead = true;
      if (!changed.same_file) state.DeliveredPairs.clear();
      // A file that went is named as the message's other files are.
      auto named = shown.find(changed.file);
      const std::string file =
          named != shown.end()
              ? named->second
              : name + dos::LowerAsciiCopy(changed.file.substr(name.size()));
      context.Log(" " + file +
                  " changed in the incoming directory after this run read"
                  " it, so it stays there.");
      return false;
    }
  }
  const int first =
      state.FirstEntry > 0 ? state.FirstEntry : context.CurrentEntry;
  state.Journal.Add("begin " + journal::EscapeField(name) + " " +
                    std::to_string(EntriesFrom(table, first)) + " " +
                    journal::StampField(data, true) + " " +
                    journal::StampField(control, true));
  state.Begun = true;
  return true;
}

}  // namespace

namespace {

// Sorts the stamps by name, the last of a name kept (a host that tells
// names apart by case alone has two files for one DOS name).
void SortIntakeStamps(RebuildState& state) {
  auto& stamps = state.IntakeStamps;
  std::stable_sort(
      stamps.begin(), stamps.end(),
      [](const RebuildState::IntakeStamp& a,
         const RebuildState::IntakeStamp& b) { return a.name < b.name; });
  std::vector<RebuildState::IntakeStamp> unique;
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    if (i + 1 < stamps.size() && stamps[i + 1].name == stamps[i].name) continue;
    unique.push_back(std::move(stamps[i]));
  }
  unique.shrink_to_fit();
  stamps.swap(unique);
}

}  // namespace

RebuildState::IntakeStamp* FindIntakeStamp(RebuildState& state,
                                           const std::string& name) {
  auto it = std::lower_bound(state.IntakeStamps.begin(),
                             state.IntakeStamps.end(), name,
                             [](const RebuildState::IntakeStamp& a,
                                const std::string& b) { return a.name < b; });
  if (it == state.IntakeStamps.end() || it->name != name || it->taken) {
    return nullptr;
  }
  return &*it;
}

void StampIntake(context::RunContext& context, const config::Settings& settings,
                 RebuildState& state) {
  state.IntakeStamps.clear();
  state.IntakeStamped = false;
  state.StampsAtCopy = false;
  // Where the intake's own opening of each file keeps what the host
  // learned of it then, the stamps come from there, after the intake
  // (StampIntakeCopies), for no look of their own.
  try {
    if (dos::HeldFileShortcuts* shortcuts =
            dos::ShortcutsOf(context.paths.fs());
        shortcuts != nullptr &&
        shortcuts->KeepsOpenedInfo(
            context.paths.Directory(settings.WorkPath))) {
      state.StampsAtCopy = true;
      return;
    }
  } catch (const dos::DosError&) {
    // A work folder the intake meets again.
  }
  try {
    // The files the intake copies ("0*.?").
    for (const std::string& path :
         context.paths.Match(InFolder(settings.OriginalPath, "0*.?"))) {
      state.IntakeStamps.push_back(
          {dos::UpperAsciiCopy(dos::HostBaseName(path)),
           StampOf(context.paths.fs(), path, /*identity=*/true)});
    }
    SortIntakeStamps(state);
    state.IntakeStamped = true;
  } catch (const dos::DosError&) {
    // The intake meets the folder again and says what is wrong with it.
    state.IntakeStamps.clear();
  }
}

void StampIntakeCopies(context::RunContext& context,
                       const config::Settings& settings, RebuildState& state) {
  if (!state.StampsAtCopy) return;
  state.StampsAtCopy = false;
  dos::HeldFileShortcuts* shortcuts = dos::ShortcutsOf(context.paths.fs());
  try {
    // The copy keeps each name as the spool spells it, so a work file's
    // source is the spool's file of its name (no listing of the spool, whose
    // 40,000 paths a large backlog would hold at once).
    const std::string spool =
        context.paths.Directory(settings.OriginalPath) + "/";
    // A file the intake did not copy whole has no stamp: one that is there
    // at its message's first change came since.
    for (const std::string& work :
         context.paths.Match(InFolder(settings.WorkPath, "0*.?"))) {
      const std::string_view base = dos::HostBaseName(work);
      const std::string name = dos::UpperAsciiCopy(base);
      const std::optional<dos::FileInfo> opened =
          shortcuts->TakeSourceAsOpened(work, spool + std::string(base));
      if (!opened) continue;
      FileStamp stamp;
      stamp.present = true;
      stamp.size = opened->size;
      stamp.mtime = opened->mtime;
      stamp.identity = opened->identity;
      state.IntakeStamps.push_back({name, std::move(stamp)});
    }
    SortIntakeStamps(state);
    state.IntakeStamped = true;
  } catch (const dos::DosError&) {
    state.IntakeStamps.clear();
  }
}

void PlanIntake(context::RunContext& context, const config::Settings& settings,
                RebuildState& state) {
  if (!state.Journal.is_open() || state.Journal.broken()) return;
  try {
    Prepare(context, settings, state);
    // The messages the scan reads: the work folder's data files.
    for (const std::string& path :
         context.paths.Match(InFolder(settings.WorkPath, "*.d"))) {
      std::string name(dos::HostBaseName(path));
      name = name.substr(0, name.find('.'));
      state.Journal.Add("plan " + journal::EscapeField(name));
      // The scan knows a longer name by its first six characters.
      if (name.size() > 6) {
        state.Journal.Add("plan " + journal::EscapeField(name.substr(0, 6)));
      }
    }
    state.Plans.intake = state.Removals.FlushesBegun();
    // The flush takes the first new message names too (PlanCodes).
    state.Removals.StartFlush(context);
  } catch (const dos::DosError&) {
    // A folder the scan meets again. Each message is planned when it
    // comes (PlanOnDisk).
  }
}

bool PlanOnDisk(context::RunContext& context, const config::Settings& settings,
                const scan::AttachmentTable& table, RebuildState& state,
                const std::string& name, const std::string& what) {
  RunJournal& journal = state.Journal;
  if (!journal.is_open() || journal.broken()) {
    context.RecordHostFailure(
        {what, journal.failure() != 0 ? journal.failure() : dos::kDeviceIoError,
         journal.path(), "write " + journal.path()});
    return false;
  }
  Prepare(context, settings, state);
  JournalPlans& plans = state.Plans;
  const std::string message =
      table.Entry(context.CurrentEntry).MsgName.Trimmed();
  std::uint64_t needed = 0;
  if (plans.intake) {
    needed = *plans.intake;
  } else {
    // A run that planned no intake (its lines could not be written then):
    // the message is planned now.
    const std::string key = dos::UpperAsciiCopy(message);
    auto planned = plans.messages.find(key);
    if (planned == plans.messages.end()) {
      journal.Add("plan " + journal::EscapeField(message));
      planned =
          plans.messages.emplace(key, state.Removals.FlushesBegun()).first;
    }
    needed = planned->second;
  }
  if (!name.empty()) {
    const std::optional<SequencePosition> position = ParseNewMessageName(name);
    auto code =
        position ? plans.codes.find(PlaceOf(*position)) : plans.codes.end();
    if (code == plans.codes.end()) {
      // A name no plan foresaw (the names foreseen ran out, or another
      // program took one that was free): planned now.
      journal.Add("codes " + name);
      if (position) {
        code = plans.codes
                   .insert_or_assign(PlaceOf(*position),
                                     state.Removals.FlushesBegun())
                   .first;
      }
    }
    needed = std::max(needed, code == plans.codes.end()
                                  ? state.Removals.FlushesBegun()
                                  : code->second);
  }
  if (!state.Removals.WaitForFlushAfter(context, needed, what)) return false;
  if (state.ChangedSinceRead) return false;
  return state.Begun || BeginMessage(context, settings, table, state, message);
}

std::vector<std::string> FoldersToFlushBeforeClosing(
    context::RunContext& context, const config::Settings& settings,
    const RebuildState& state) {
  if (!state.Journal.is_open() || !state.Journal.used()) return {};
  try {
    return {context.paths.Directory(settings.OriginalPath),
            context.paths.Directory(settings.BackupPath)};
  } catch (const dos::DosError&) {
    return {};
  }
}

void CloseJournal(context::RunContext& context, RebuildState& state,
                  bool flushed) {
  RunJournal& journal = state.Journal;
  if (!journal.is_open()) return;
  if (journal.AllSettled() && (flushed || !journal.used())) {
    try {
      journal.Remove(context.paths.fs());
      return;
    } catch (const dos::DosError&) {
      // Left for the next run, which finds nothing in it to do.
    }
  }
  journal.Close();
}

}  // namespace rebuild
