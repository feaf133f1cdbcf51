/*
 * Moves bytes through one stream interface over POSIX files and a growable memory buffer. The
 * base-class helpers rest on the virtual Read, Write and Seek: the buffer calls turn a short count
 * into an exception, and Size seeks to the end and back. TFileStream opens, checks and locks in
 * its constructor before a create truncates, then owns the descriptor until destruction.
 * TMemoryStream keeps its own position, which may lie past the end of its data.
 */
#include "rtl/Streams.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {
namespace {

std::string Reason(int error) {
    return std::strerror(error);
}

} // namespace

void TStream::ReadBuffer(void* buffer, int64_t count) {
    // On a short read the bytes obtained are already in the buffer and the position has moved;
    // neither is undone before the throw.
    if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

int64_t TStream::Size() {
    // The position is saved first because measuring moves it to the end.
    int64_t position = Seek(0, soCurrent);
    int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : fileName_(fileName) {
    // fmCreate is compared as a whole value: its two low bits are 0, which the switch below would
    // take for reading only.
    const bool create = mode == fmCreate;
    int flags = O_CLOEXEC;
    if (create) {
        flags |= O_RDWR | O_CREAT; // truncated only once the lock is ours
    } else {
        switch (mode & 0x3) {
        case fmOpenWrite:
            flags |= O_WRONLY;
            break;
        case fmOpenReadWrite:
            flags |= O_RDWR;
            break;
        default:
            flags |= O_RDONLY;
        }
    }
    // A throwing constructor never runs the destructor, so the descriptor must be closed here. The
    // error arrives by value, so close cannot overwrite it.
    auto fail = [&](int error) -> void {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (create) throw EFCreateError("Cannot create file \"" + fileName + "\". " + Reason(error));
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + Reason(error));
    };
    fd_ = ::open(fileName.c_str(), flags, 0644);
    if (fd_ < 0) fail(errno);
    struct stat info {};
    if (::fstat(fd_, &info) != 0) fail(errno);
    // A directory can be opened for reading, so it has to be refused explicitly.
    if (S_ISDIR(info.st_mode)) fail(EISDIR);
    // The share mode, kept between the openers that honour it: exclusive against everyone,
    // deny-write against writers that want it exclusive.
    int share = create ? fmShareExclusive : (mode & 0xF0);
    int lock = share == fmShareExclusive ? LOCK_EX : (share == fmShareDenyWrite ? LOCK_SH : 0);
    // LOCK_NB makes a conflict fail at once instead of waiting for the other holder. That case is
    // reported as EACCES, so the message speaks of denied access.
    if (lock != 0 && ::flock(fd_, lock | LOCK_NB) != 0) fail(errno == EWOULDBLOCK ? EACCES : errno);
    if (create && ::ftruncate(fd_, 0) != 0) fail(errno);
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    int64_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = ::read(fd_, p + done, static_cast<size_t>(count - done));
        // A signal before any transfer is retried. End of file and other errors both end the loop,
        // so the caller sees only a shorter count.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    int64_t done = 0;
    auto* p = static_cast<const char*>(buffer);
    while (done < count) {
        ssize_t n = ::write(fd_, p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    int whence = origin == soBeginning ? SEEK_SET : (origin == soCurrent ? SEEK_CUR : SEEK_END);
    return ::lseek(fd_, offset, whence);
}

void TFileStream::SetSize(int64_t size) {
    if (::ftruncate(fd_, size) != 0)
        throw EStreamError("Cannot set the size of \"" + fileName_ + "\". " + Reason(errno));
    // ftruncate leaves the position alone; left beyond the new end, the next write would open a
    // gap.
    if (Position() > size) Seek(size, soBeginning);
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    int64_t size = static_cast<int64_t>(data_.size());
    // Leaving early when the position is at or past the end keeps the remaining size below
    // positive.
    if (count <= 0 || position_ >= size) return 0;
    int64_t n = count < size - position_ ? count : size - position_;
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    // Growing also fills any gap with zeros: writing 2 bytes at position 10 of a 4-byte stream
    // gives 12 bytes, with 4 to 9 zero.
    if (position_ + count > static_cast<int64_t>(data_.size()))
        data_.resize(static_cast<size_t>(position_ + count));
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
    position_ += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base =
        origin == soBeginning ? 0 : (origin == soCurrent ? position_ : static_cast<int64_t>(data_.size()));
    int64_t target = base + offset;
    // Clamped at the start but not at the end, so seeking past the data is allowed and changes no
    // size.
    position_ = target < 0 ? 0 : target;
    return position_;
}

void TMemoryStream::SetSize(int64_t size) {
    data_.resize(static_cast<size_t>(size < 0 ? 0 : size));
    // Shrinking pulls the position back to the new end; growing leaves it in place.
    if (position_ > size) position_ = size < 0 ? 0 : size;
}

void TMemoryStream::Clear() {
    data_.clear();
    position_ = 0;
}

} // namespace rtl
