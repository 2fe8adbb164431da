// The run's table of named attachments: one AttachmentEntry per attachment
// the scan could name, in message order, appended by the scan and read in
// order by the rebuild. Its text fields are fixed-width like the records of
// the classic design, because the log's dumps and the rebuilt footer show
// them at full width: assignment cuts or fills with blanks, a field never
// assigned holds NULs, trimming removes trailing blanks only. The NULs are
// for the run's own comparisons alone: the log, a text file, writes such a
// field as blanks (Written).
//
// The table grows as needed (the sequence codes, not the table, limit a
// run), a block at a time, so that a table of many thousand entries is
// never copied to grow. The entry after the last one in use always reads as
// never written (NULs and zeros): the rebuild's next-entry reads rely on it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace scan {

template <std::size_t N>
class FixedField {
 public:
  FixedField() = default;
  explicit FixedField(std::string_view text) { Assign(text); }

  // Stores the first N bytes of `text`, blank-filled to N.
  void Assign(std::string_view text) {
    const std::size_t n = std::min(N, text.size());
    std::memcpy(bytes_.data(), text.data(), n);
    std::memset(bytes_.data() + n, ' ', N - n);
    assigned_ = true;
  }
  FixedField& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  // All N bytes, fill included.
  std::string Full() const { return std::string(bytes_.data(), N); }
  // All N bytes as the log writes them: Full(), or N blanks for a field
  // never assigned (grep, less and file take a log holding NULs for a
  // binary file).
  std::string Written() const {
    return assigned_ ? Full() : std::string(N, ' ');
  }
  // Without trailing blanks (code 32 only; NULs stay).
  std::string Trimmed() const {
    std::size_t end = N;
    while (end > 0 && bytes_[end - 1] == ' ') --end;
    return std::string(bytes_.data(), end);
  }
  bool operator==(const FixedField&) const = default;

 private:
  // The bytes themselves, not a string: a table of many thousand entries
  // holds nothing else per field.
  std::array<char, N> bytes_{};
  bool assigned_ = false;
};

struct AttachmentEntry {
  FixedField<8> MsgName;
  FixedField<50> OrigName;
  FixedField<8> File;
  FixedField<3> Ext;
  FixedField<6> Type;
  FixedField<5> Status;
  std::int64_t AttNo = 0;
  std::int64_t TextLines = 0;
};

class AttachmentTable {
 public:
  // Entries in use; entries are numbered from 1.
  int Count() const { return static_cast<int>(entries_.size()); }

  // Appends a never-written entry and returns it for assignment.
  AttachmentEntry& Append();

  // Drops the entries after the first `count`: the scan takes back the
  // entries of a message it has to skip after all. The dropped entries read
  // as never written again.
  void Truncate(int count);

  // Entry `number`, 1 to Count() + 1; Count() + 1 (and anything beyond)
  // reads as never written.
  const AttachmentEntry& Entry(int number) const;
  AttachmentEntry& MutableEntry(int number);  // 1 to Count()

  // The scan dump lines, for the log, given to `write` one by one as they
  // are made (a table of thousands of entries need not be held twice).
  void WriteScanDump(
      const std::function<void(const std::string&)>& write) const;
  // The same lines, all of them.
  std::vector<std::string> ScanDump() const;
  // The summary row of entry `number`.
  std::string SummaryRow(int number) const;

 private:
  std::deque<AttachmentEntry> entries_;
};

}  // namespace scan
