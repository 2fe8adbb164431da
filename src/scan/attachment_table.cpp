/*
 * Keeps the entries in a deque and offers them under numbers that start at 1. Outside that range
 * reading and writing differ: Entry answers with one shared never-written entry, while
 * MutableEntry throws. WriteScanDump makes the dump lines and ScanDump only collects them, so the
 * two give the same text.
 */
#include "scan/attachment_table.h"

#include <stdexcept>

#include "context/run_context.h"

namespace scan {

AttachmentEntry& AttachmentTable::Append() {
  entries_.emplace_back();
  return entries_.back();
}

void AttachmentTable::Truncate(int count) {
  if (count < 0) count = 0;
  // Shrinks only: resize with a larger count would append never-written entries, which Count()
  // would then report as in use.
  if (count < Count()) entries_.resize(static_cast<std::size_t>(count));
}

const AttachmentEntry& AttachmentTable::Entry(int number) const {
  static const AttachmentEntry kNeverWritten;
  // With 3 entries, number 3 reads entries_[2], while 0, 4 and 9 give kNeverWritten, which is
  // static because the caller gets a reference to it.
  if (number >= 1 && number <= Count()) return entries_[number - 1];
  return kNeverWritten;
}

AttachmentEntry& AttachmentTable::MutableEntry(int number) {
  if (number < 1 || number > Count())
    throw std::logic_error("attachment entry out of range");
  return entries_[number - 1];
}

void AttachmentTable::WriteScanDump(
    const std::function<void(const std::string&)>& write) const {
  if (Count() == 0) {
    write(" No messages with file attachments to process.");
    return;
  }
  write(" Ready to process messages with file attachments.");
  write(" 'msg name' 'file    ' 'ext' '-type-' ' # ' ' ## ' 'filenam.ext'");
  for (const AttachmentEntry& e : entries_) {
    write(" '" + e.MsgName.Written() + "' '" + e.File.Written() + "' '" +
          e.Ext.Written() + "' '" + e.Type.Written() + "' '" +
          context::Num(e.AttNo) + "' '" + context::Num(e.TextLines) + "' '" +
          context::Visible(e.OrigName.Written()) + "'");
  }
}

std::vector<std::string> AttachmentTable::ScanDump() const {
  std::vector<std::string> lines;
  WriteScanDump([&lines](const std::string& line) { lines.push_back(line); });
  return lines;
}

std::string AttachmentTable::SummaryRow(int number) const {
  const AttachmentEntry& e = Entry(number);
  // A Status never set is blank; only the name comes from mail.
  return e.Type.Written() + " " + e.Status.Written() + " " +
         context::Visible(e.OrigName.Written());
}

}  // namespace scan
