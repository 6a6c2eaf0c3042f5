/*
 * Lets one thread read a file while another writes it, through a StreamingState in the file's
 * descriptor that both use under its lock. The writer records how far it has written and wakes the
 * reader once the wanted end is reached; the reader waits for that or for the writer to end. Until
 * Begin has run, a reader finds no writer and does not wait.
 */
#include "io/files/streaming.h"

#include <algorithm>

#include "io/files/descriptor.h"
#include "io/files/file_entries.h"

namespace zolf {
namespace {

StreamingState& StateForAttaching(KSFile file) {
  FileNumDesc& descriptor = DescriptorOf(file);
  Require(!descriptor.HasClients(), kErrFileInUse);
  return descriptor.streaming();
}

}  // namespace

void KSFileStreamingWriter::Begin() {
  state_ = &StateForAttaching(file_);
  const std::lock_guard hold(state_->lock);
  state_->has_writer = true;
  state_->stop_requested = false;
  state_->written_end = 0;
}

void KSFileStreamingWriter::WriteAt(uint64_t offset, ByteSpan bytes) {
  if (!state_) return WriteFileAt(file_, offset, bytes);
  const std::lock_guard hold(state_->lock);
  // Clearing the flag as it raises means that one request stops one write.
  Require(!std::exchange(state_->stop_requested, false), kErrUserStop);
  WriteFileAt(file_, offset, bytes);
  state_->written_end = offset + bytes.size();
  // With 500 wanted, a write ending at 300 wakes nobody and one ending at 512 does.
  if (state_->written_end >= state_->wanted_end) state_->changed.notify_all();
}

void KSFileStreamingWriter::End(bool remove_file) {
  if (!state_) return;
  // Emptying state_ first makes the destructor's End do nothing after an explicit one, so
  // remove_file is not overwritten.
  StreamingState& state = *std::exchange(state_, nullptr);
  const std::lock_guard hold(state.lock);
  state.has_writer = false;
  state.remove_file = remove_file;
  state.changed.notify_all();
}

KSFileStreamingReader::KSFileStreamingReader(KSFile file)
    : file_(file), state_(StateForAttaching(file)) {
  const std::lock_guard hold(state_.lock);
  Require(!std::exchange(state_.has_reader, true), kErrFileInUse);
  // Taken last: if the check above raises, the destructor does not run and could not give the
  // reference back.
  RecordOf(file_).AddRef();
}

KSFileStreamingReader::~KSFileStreamingReader() {
  std::unique_lock hold(state_.lock);
  state_.stop_requested = state_.has_writer;
  state_.changed.wait(hold, [&] { return !state_.has_writer; });
  state_.has_reader = false;
  const bool remove_file = std::exchange(state_.remove_file, false);
  // The lock lives in the file's descriptor, so it is let go before the close or the release can
  // end that descriptor.
  hold.unlock();
  if (remove_file) KSFileCloseRemove(file_);
  RecordOf(file_).ReleaseRef();
}

size_t KSFileStreamingReader::ReadAt(uint64_t offset, MutableByteSpan out) {
  std::unique_lock hold(state_.lock);
  state_.wanted_end = offset + out.size();
  state_.changed.wait(
      hold, [&] { return !state_.has_writer || state_.written_end >= state_.wanted_end; });
  state_.wanted_end = UINT64_MAX;
  return ReadFileAt(file_, offset, out);
}

KSFileSoFarReader::KSFileSoFarReader(KSFile file) : file_(file) { RecordOf(file_).AddRef(); }

KSFileSoFarReader::~KSFileSoFarReader() { RecordOf(file_).ReleaseRef(); }

size_t KSFileSoFarReader::ReadAt(uint64_t offset, MutableByteSpan out) {
  StreamingState& state = DescriptorOf(file_).streaming();
  const std::lock_guard hold(state.lock);
  const uint64_t end = state.has_writer ? state.written_end : KSFileGetEOF64(file_);
  if (offset >= end) return 0;
  const uint64_t count = std::min<uint64_t>(out.size(), end - offset);
  return ReadFileAt(file_, offset, out.first(static_cast<size_t>(count)));
}

std::string KSFileStreamingReadSoFar(KSFile file) {
  KSFileSoFarReader reader(file);
  std::string bytes(static_cast<size_t>(KSFileGetEOF64(file)), '\0');
  bytes.resize(reader.ReadAt(0, {reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()}));
  return bytes;
}

}  // namespace zolf
