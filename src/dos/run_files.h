// The run's file protocol: which numbered channel carries which file (the
// run log's "OPEN #n" and "CLOSE #n" lines show them), and the names of the
// files the run makes for itself. It lives in the platform layer because the
// short-name rule must keep every attachment off these names: a work file
// renamed here stays protected there.
#pragma once

#include <array>
#include <string_view>

namespace dos::run_files {

// Channels. At most one file is open on a channel at a time; a number
// serves several files whose uses never overlap.
inline constexpr int kLogChannel = 9;             // the run log, all run long
inline constexpr int kConfigChannel = 1;          // attxfer.cfg, read
inline constexpr int kProbeChannel = 1;           // junk.txt, written
inline constexpr int kListingChannel = 1;         // dfiles.txt, read
inline constexpr int kMessageListOutChannel = 2;  // zfiles.txt, written
inline constexpr int kMessageListChannel = 1;     // zfiles.txt, read
inline constexpr int kScannedMessageChannel = 2;  // a message being scanned
inline constexpr int kCodeListChannel = 3;        // code.txt, written
inline constexpr int kDecoderInputChannel = 4;    // mime.txt, written
inline constexpr int kRebuiltMessageChannel = 1;  // a message being rebuilt
inline constexpr int kNewDataChannel = 2;         // temp.txt, written
inline constexpr int kEncodedChannel = 3;         // the encoder's .001, read
inline constexpr int kTextSourceChannel = 3;      // a text attachment's message
inline constexpr int kNewControlChannel = 4;      // the new control file
inline constexpr int kOldControlChannel = 5;      // the message's control file

// Files in the current folder.
inline constexpr std::string_view kConfigFile = "attxfer.cfg";

// Files the run makes in the folders of the configuration.
inline constexpr std::string_view kProbeFile = "junk.txt";
inline constexpr std::string_view kListingFile = "dfiles.txt";
inline constexpr std::string_view kMessageListFile = "zfiles.txt";
inline constexpr std::string_view kCodeListFile = "code.txt";
inline constexpr std::string_view kDecoderInputFile = "mime.txt";
inline constexpr std::string_view kNewDataFile = "temp.txt";

inline constexpr std::array<std::string_view, 6> kWorkFiles = {
    kListingFile,      kMessageListFile, kCodeListFile,
    kDecoderInputFile, kNewDataFile,     kProbeFile};

// The extension the encoder gives its output ("BASE.001").
inline constexpr std::string_view kEncodedExtension = "001";

}  // namespace dos::run_files
