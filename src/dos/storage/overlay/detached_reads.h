// Reading a held file's bytes on threads of its own. A derived file whose
// source is out of memory (a decoded attachment of a large message) is made
// as it is read, on a thread of its own (ProducerPipe), a few pieces ahead
// of its reader: it is never held whole or spilled, and the decoding runs
// beside what reads it (the encoder, the copy into the spool); the UU
// encoding of it is made on a second thread, beside the first. The threads
// read the source through detached streams (Detacher), which share nothing
// with the overlay once made: the bytes are read from the kept or spill
// file that holds them, through transforms of their own. What they learn
// of the source as they read it whole (a host copy's line ends) they note,
// and the reader passes that on at the end, on its own thread.
//
// Where a thread cannot be started the same bytes are read without one
// (Blob::UnthreadedReader): the derivation is then made whole first.
//
// Threads: a ThreadedReader is made and read on the overlay's thread; what
// its workers touch is the detached streams, the transforms and
// derivations they were given (each theirs alone), and the notes they
// leave, which the reader reads only once the workers have ended.
#pragma once

#include <memory>

#include "dos/storage/overlay/blob.h"
#include "dos/storage/overlay/blob_readers.h"

namespace dos::overlay {

// A reader of `blob` (Blob::Threaded) that makes its bytes on threads as
// they are read; the threads start at the first read (a copy that takes the
// bytes whole never reads them).
std::unique_ptr<BlobReader> ThreadedReaderOf(std::shared_ptr<Blob> blob);

}  // namespace dos::overlay
