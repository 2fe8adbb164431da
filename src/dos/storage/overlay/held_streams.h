// The streams the overlay hands out for its files: a reader of a host file
// that knows which file it reads, a writer of a held file (its own bytes,
// shared bytes until the next write, or a concatenation once another
// file's bytes were appended whole), and a writer of a host file that
// remembers a whole copy into it. What happens to a file when its writer
// does something the overlay must know goes to HeldFileEvents.
//
// Threads: used by the overlay's thread alone.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dos/dos_error.h"
#include "dos/storage/file_system.h"
#include "dos/storage/overlay/blob.h"
#include "dos/storage/overlay/path_versions.h"

namespace dos::overlay {

// A copy the overlay made whole: the source, at the version it had, went
// into the target, at the version it has since (path_versions.h). It holds
// while neither changed.
struct Provenance {
  HeldVersion source;
  HeldVersion target;
  bool Current() const { return source.Current() && target.Current(); }
};

// A held file made as a whole copy of a host file: the source (its folder,
// shared by the copies from there, and its name), and what the host
// learned of it when it opened it for the copy (ReadStream::OpenedInfo). It
// vouches for no bytes: the run compares a work file with its original as
// that is now, which a writer outside the run may have changed unseen.
struct OpenedSource {
  std::shared_ptr<const std::string> dir;
  std::string name;
  FileInfo opened;
};

// What the writers tell the overlay (work_files.h).
class HeldFileEvents {
 public:
  virtual ~HeldFileEvents() = default;
  // The held file's writer closed (the file's time is now); `copied`, when
  // not null, the whole copy it holds.
  virtual void HeldFileClosed(const std::string& path, const Blob* blob,
                              const OpenedSource* copied) = 0;
  // The held file's bytes are now `bytes` (a whole copy shares them; a
  // write to shared bytes makes them the file's own).
  virtual void Repoint(const std::string& path, const Blob* old_bytes,
                       std::shared_ptr<Blob> bytes) = 0;
  // A host file was closed after a whole copy into it.
  virtual void LowerFileClosed(const std::string& path,
                               const Provenance& provenance) = 0;
};

// Reads a file of the host for the layer: it knows which file it reads,
// so a whole copy can be remembered.
class LowerReader : public ReadStream {
 public:
  LowerReader(std::unique_ptr<ReadStream> inner, HeldVersion opened)
      : inner_(std::move(inner)),
        opened_(std::move(opened)),
        opened_info_(inner_->OpenedInfo()) {}
  // The inner stream may have been taken (kept by the host): nothing is
  // left to read then.
  std::size_t Read(char* buf, std::size_t n) override {
    touched_ = true;
    return inner_ ? inner_->Read(buf, n) : 0;
  }
  std::optional<std::uint64_t> Remaining() const override {
    return inner_ ? inner_->Remaining() : std::uint64_t{0};
  }
  // Kept from the opening: the host's stream may be taken.
  std::optional<FileInfo> OpenedInfo() const override { return opened_info_; }
  ReadStream& inner() { return *inner_; }
  std::unique_ptr<ReadStream>& inner_ptr() { return inner_; }
  const std::string& path() const { return opened_.path(); }
  // The file as it was when the reader was opened.
  const HeldVersion& opened() const { return opened_; }
  bool at_start() const { return !touched_; }
  void Touch() { touched_ = true; }

 private:
  std::unique_ptr<ReadStream> inner_;
  HeldVersion opened_;
  std::optional<FileInfo> opened_info_;
  bool touched_ = false;
};

// Writes a held file. Its bytes are the file's own blob, or (after a whole
// copy) another file's, shared until the next write; or, once another
// file's bytes were appended whole, a concatenation whose last part the
// writer fills.
class BlobWriter : public WriteStream {
 public:
  BlobWriter(HeldFileEvents& fs, std::string path, std::shared_ptr<Blob> blob)
      : fs_(fs), path_(std::move(path)), blob_(std::move(blob)) {
    blob_->BeginWrite();
  }
  ~BlobWriter() override {
    if (closed_) return;
    // An abandoned stream keeps what reached it, as on the host.
    closed_ = true;
    try {
      Finish();
    } catch (const DosError&) {
    }
  }
  BlobWriter(const BlobWriter&) = delete;
  BlobWriter& operator=(const BlobWriter&) = delete;

  void Write(std::string_view bytes) override {
    if (closed_) throw std::logic_error("write to a closed stream " + path_);
    if (bytes.empty()) return;
    copied_.reset();
    Own();
    blob_->Append(bytes);
  }
  void Flush() override {
    if (!shared_ && blob_ && blob_->spilled()) {
      blob_->spill().Appender().Flush();
    }
  }
  void Close() override {
    if (closed_) return;
    closed_ = true;
    Finish();
    fs_.HeldFileClosed(path_, file_bytes().get(),
                       copied_ ? &*copied_ : nullptr);
  }

  // Nothing written yet: the file may take another file's bytes as they
  // are.
  bool empty() const {
    return !closed_ && !shared_ && !whole_ && blob_->plain() &&
           blob_->plain_size() == 0;
  }
  // What was appended so far is a whole copy (it holds until the next
  // write).
  void Copied(OpenedSource source) { copied_ = std::move(source); }
  void Take(std::shared_ptr<Blob> bytes) {
    copied_.reset();
    blob_->EndWrite();
    fs_.Repoint(path_, blob_.get(), bytes);
    blob_ = std::move(bytes);
    shared_ = true;
  }
  void AppendFrom(std::unique_ptr<ReadStream>& from, std::uint64_t remaining) {
    copied_.reset();
    Own();
    blob_->AppendFrom(from, remaining);
  }
  // Appends another blob's bytes whole, without copying them: the file
  // becomes a concatenation of what it had and `part`.
  void AppendBlob(std::shared_ptr<Blob> part) {
    AppendRange(std::move(part), 0, std::nullopt);
  }
  void AppendRange(std::shared_ptr<Blob> part, std::uint64_t offset,
                   std::optional<std::uint64_t> length) {
    if (closed_) throw std::logic_error("write to a closed stream " + path_);
    copied_.reset();
    if (!whole_) {
      EndPart();
      std::vector<Blob::Part> parts;
      if (blob_->Size() > 0) parts.push_back({blob_, 0, std::nullopt});
      whole_ = std::make_shared<Blob>(blob_->store_ptr(),
                                      Blob::Parts{std::move(parts)});
      fs_.Repoint(path_, blob_.get(), whole_);
    } else {
      EndPart();
    }
    if (length) {
      whole_->AddRange(std::move(part), offset, *length);
    } else {
      whole_->AddPart(std::move(part));
    }
    blob_.reset();
  }

 private:
  // The bytes the file holds.
  const std::shared_ptr<Blob>& file_bytes() const {
    return whole_ ? whole_ : blob_;
  }
  // Ends the writing of the part being written.
  void EndPart() {
    if (blob_ && !shared_) blob_->EndWrite();
  }
  // Ends the writing of the file.
  void Finish() {
    EndPart();
    if (whole_) whole_->Seal();
  }
  // Before the first write to shared bytes the file gets its own copy;
  // after an appended blob a new part takes the writes.
  void Own() {
    if (whole_) {
      if (blob_) return;
      blob_ = std::make_shared<Blob>(whole_->store_ptr());
      blob_->BeginWrite();
      whole_->AddPart(blob_);
      return;
    }
    if (!shared_) return;
    auto own = std::make_shared<Blob>(blob_->store_ptr());
    own->BeginWrite();
    std::unique_ptr<ReadStream> reader = blob_->Reader();
    own->AppendAll(*reader);
    fs_.Repoint(path_, blob_.get(), own);
    blob_ = std::move(own);
    shared_ = false;
  }

  HeldFileEvents& fs_;
  std::string path_;
  std::shared_ptr<Blob> blob_;   // the part being written
  std::shared_ptr<Blob> whole_;  // the concatenation, once there is one
  bool shared_ = false;
  bool closed_ = false;
  std::optional<OpenedSource> copied_;
};

// Writes a host file for the layer, and remembers a whole copy into it.
class LowerWriter : public WriteStream {
 public:
  LowerWriter(HeldFileEvents& fs, std::string path,
              std::unique_ptr<WriteStream> inner)
      : fs_(fs), path_(std::move(path)), inner_(std::move(inner)) {}
  void Write(std::string_view bytes) override {
    Wrote();
    inner_->Write(bytes);
  }
  void Flush() override { inner_->Flush(); }
  void Close() override {
    if (closed_) return;
    closed_ = true;
    inner_->Close();
    if (copied_) fs_.LowerFileClosed(path_, *copied_);
  }
  WriteStream& inner() { return *inner_; }
  bool empty() const { return !wrote_; }
  void Copied(Provenance provenance) {
    wrote_ = true;
    copied_ = std::move(provenance);
  }
  void Wrote() {
    wrote_ = true;
    copied_.reset();
  }

 private:
  HeldFileEvents& fs_;
  std::string path_;
  std::unique_ptr<WriteStream> inner_;
  bool wrote_ = false;
  bool closed_ = false;
  std::optional<Provenance> copied_;
};

}  // namespace dos::overlay
