#include "platform/SgReplacingFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<unsigned> g_temporaryCount{0};

std::string FolderOf(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string FileNameOf(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The text of a symbolic link, however long.
bool ReadLink(const std::string &link, std::string &text)
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return false;
        if (static_cast<size_t>(length) < buffer.size()) {
            text.assign(buffer.data(), static_cast<size_t>(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// What stands in the way, said of the name the user gave: where the name
// is a link, the file it leads to is named too.
class Obstacle {
public:
    Obstacle(const std::string &path, const std::string &target) : m_path(path), m_target(target) {}
    bool IsLink() const { return m_target != m_path; }
    std::string OfFile(const std::string &what) const
    {
        return IsLink() ? "it is a link to " + m_target + ", which " + what : "it " + what;
    }
    std::string OfFolder(const std::string &folder, const std::string &what) const
    {
        return IsLink() ? "it is a link to " + m_target + ", whose folder " + folder + " " + what
                        : "the folder " + folder + " " + what;
    }
    std::string NoFolder(const std::string &folder) const
    {
        return (IsLink() ? "it is a link to " + m_target + ", but " : std::string()) + folder + " is not a folder";
    }

private:
    const std::string &m_path;
    const std::string &m_target;
};

// Every byte, at `at` (or, with `at` negative, where the descriptor stands).
bool WriteAll(int descriptor, const char *data, size_t size, off_t at)
{
    while (size > 0) {
        const ssize_t put = at < 0 ? ::write(descriptor, data, size) : ::pwrite(descriptor, data, size, at);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = EIO;
            return false;
        }
        data += put;
        size -= static_cast<size_t>(put);
        if (at >= 0)
            at += put;
    }
    return true;
}

// Hands what a stream is given straight on to a file, a block at a time.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int descriptor) : m_descriptor(descriptor), m_block(kBlock)
    {
        setp(m_block.data(), m_block.data() + kBlock);
    }
    // 0 when every byte reached the file, else the errno of the failed write.
    int GetError() const { return m_error; }

protected:
    int_type overflow(int_type c) override
    {
        if (!Flush())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Flush() ? 0 : -1; }

private:
    static constexpr size_t kBlock = 64 * 1024;

    bool Flush()
    {
        if (m_error == 0 && !WriteAll(m_descriptor, pbase(), static_cast<size_t>(pptr() - pbase()), -1))
            m_error = errno;
        setp(m_block.data(), m_block.data() + kBlock);
        return m_error == 0;
    }

    int m_descriptor;
    std::vector<char> m_block;
    int m_error = 0;
};

// Everything that decides, before a byte is written, whether `path` can be
// replaced: `target` is where it leads, `existing` its status when it exists.
bool CheckReplaceable(const std::string &path, bool refuseReadOnly, std::string &target, struct stat &existing,
                      bool &exists, std::string &why)
{
    if (path.empty()) {
        why = "no file name";
        return false;
    }
    if (!SgReplacingFile::ResolveLinks(path, target, why))
        return false;
    const Obstacle obstacle(path, target);
    exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode)) {
            why = obstacle.OfFile("is a folder");
            return false;
        }
        if (!S_ISREG(existing.st_mode)) {
            why = obstacle.OfFile("is no regular file");
            return false;
        }
        if (refuseReadOnly && SgReplacingFile::IsReadOnly(target)) {
            why = obstacle.OfFile("is read-only");
            return false;
        }
    } else if (errno != ENOENT) {
        why = std::strerror(errno);
        return false;
    }
    const std::string folder = FolderOf(target);
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        why = errno == ENOENT ? obstacle.OfFolder(folder, "does not exist") : std::string(std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        why = obstacle.NoFolder(folder);
        return false;
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        why = obstacle.OfFolder(folder, "may not be written in");
        return false;
    }
    return true;
}

} // namespace

SgReplacingFile::SgReplacingFile(const std::string &path) : SgReplacingFile(path, Options()) {}

SgReplacingFile::SgReplacingFile(const std::string &path, const Options &options) : m_path(path)
{
    struct stat existing {};
    bool exists = false;
    if (!CheckReplaceable(path, options.refuseReadOnly, m_target, existing, exists, m_error))
        return;
    // A name of our own beside the target, on its file system, so that the
    // rename that puts it in place is one step.
    const std::string stem = FolderOf(m_target) + "/." + FileNameOf(m_target) + ".saving-" + std::to_string(::getpid());
    std::string name;
    for (int attempt = 0; m_descriptor < 0 && attempt < 100; ++attempt) {
        name = stem + "-" + std::to_string(g_temporaryCount++);
        // The umask takes its bits from a new file's mode, as it would from
        // a file the user made.
        m_descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              exists ? 0600 : options.newFileMode);
        if (m_descriptor < 0 && errno != EEXIST)
            break;
    }
    if (m_descriptor < 0) {
        const Obstacle obstacle(path, m_target);
        m_error = errno == EACCES || errno == EPERM || errno == EROFS
                      ? obstacle.OfFolder(FolderOf(m_target), "may not be written in")
                      : std::string(std::strerror(errno));
        return;
    }
    m_temporary = name;
    if (exists) {
        // The replacement keeps the owner where the process may give it
        // (before the mode: a change of owner clears the set-id bits).
        if (::fchown(m_descriptor, existing.st_uid, existing.st_gid) != 0 &&
            ::fchown(m_descriptor, static_cast<uid_t>(-1), existing.st_gid) != 0) {
            // Kept as the process's own: the file still has its content and mode.
        }
        ::fchmod(m_descriptor, existing.st_mode & 07777);
    }
}

SgReplacingFile::~SgReplacingFile()
{
    CloseDescriptor();
    if (!m_temporary.empty() && !m_kept)
        ::unlink(m_temporary.c_str());
}

void SgReplacingFile::CloseDescriptor()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

const std::string &SgReplacingFile::GetTemporaryPath()
{
    CloseDescriptor();
    return m_temporary;
}

bool SgReplacingFile::Write(std::string_view text)
{
    if (m_descriptor < 0)
        return Fail("the file is not open for writing");
    if (!WriteAll(m_descriptor, text.data(), text.size(), -1))
        return Fail(std::strerror(errno));
    return true;
}

bool SgReplacingFile::WriteStream(const std::function<bool(std::ostream &)> &write)
{
    m_error.clear();
    if (m_descriptor < 0)
        return Fail("the file is not open for writing");
    DescriptorBuffer buffer(m_descriptor);
    std::ostream out(&buffer);
    const bool written = write(out) && out.flush().good();
    if (buffer.GetError() != 0)
        return Fail(std::strerror(buffer.GetError()));
    return written;
}

bool SgReplacingFile::Fail(const std::string &why)
{
    m_error = why;
    return false;
}

bool SgReplacingFile::Commit()
{
    if (m_temporary.empty())
        return false;
    // On disk before it takes the old file's place: a crash right after the
    // rename must not leave an empty file under the name.
    int descriptor = m_descriptor;
    m_descriptor = -1;
    if (descriptor < 0)
        descriptor = ::open(m_temporary.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return Fail(std::strerror(errno));
    const bool synced = ::fsync(descriptor) == 0;
    int error = errno;
    if (::close(descriptor) != 0 && synced)
        error = errno;
    else if (synced)
        error = 0;
    if (error != 0)
        return Fail(std::strerror(error));

    struct stat target {};
    if (::lstat(m_target.c_str(), &target) == 0 && S_ISREG(target.st_mode) && target.st_nlink > 1)
        return CopyInPlace();
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        return Fail(std::strerror(errno));
    m_temporary.clear();
    return true;
}

bool SgReplacingFile::CopyInPlace()
{
    // Every name of the file sees what is written into it; a rename would
    // give only this name the new content.
    const int out = ::open(m_target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (out < 0)
        return Fail(std::strerror(errno));
    const int in = ::open(m_temporary.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (in < 0 || ::fstat(in, &status) != 0) {
        const int error = errno;
        if (in >= 0)
            ::close(in);
        ::close(out);
        return Fail(std::strerror(error));
    }
    const off_t size = status.st_size;
    // The room first: a copy cut short for want of it would leave the file
    // half old and half new. Where the file system cannot reserve, the
    // copy goes ahead and the temporary stays as a safeguard if it breaks.
    if (size > 0 && ::fallocate(out, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
        const int error = errno;
        ::close(in);
        ::close(out);
        return Fail(error == ENOSPC ? std::string("there is not enough room to rewrite it") : std::strerror(error));
    }
    std::vector<char> block(64 * 1024);
    bool copied = true;
    int error = 0;
    for (off_t at = 0; copied && at < size;) {
        const ssize_t got = ::pread(in, block.data(), block.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = got < 0 ? errno : EIO;
            copied = false;
            break;
        }
        if (!WriteAll(out, block.data(), static_cast<size_t>(got), at)) {
            error = errno;
            copied = false;
            break;
        }
        at += got;
    }
    if (copied && (::ftruncate(out, size) != 0 || ::fsync(out) != 0)) {
        error = errno;
        copied = false;
    }
    ::close(in);
    if (::close(out) != 0 && copied) {
        error = errno;
        copied = false;
    }
    if (!copied) {
        // The file may hold part of the new content now: the whole of it
        // stays where the user can take it from.
        m_kept = true;
        return Fail(std::string(std::strerror(error)) + "; the whole new content is kept in " + m_temporary);
    }
    ::unlink(m_temporary.c_str());
    m_temporary.clear();
    return true;
}

bool SgReplacingFile::CanReplace(const std::string &path, std::string &why)
{
    std::string target;
    struct stat existing {};
    bool exists = false;
    return CheckReplaceable(path, true, target, existing, exists, why);
}

bool SgReplacingFile::ResolveLinks(const std::string &path, std::string &target, std::string &why)
{
    std::string current = path;
    for (int hop = 0;; ++hop) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0) {
            // A name that leads nowhere yet is where the new file goes; a
            // link that dangles makes its end, as a shell's redirection does.
            if (errno == ENOENT)
                break;
            why = std::strerror(errno);
            return false;
        }
        if (!S_ISLNK(status.st_mode))
            break;
        if (hop == kMaxLinks) {
            why = "its links go round in a loop or run more than " + std::to_string(kMaxLinks) + " deep";
            return false;
        }
        std::string text;
        if (!ReadLink(current, text)) {
            why = std::strerror(errno);
            return false;
        }
        // A relative link is read from the folder it lies in.
        if (text.empty() || text[0] != '/') {
            const size_t slash = current.find_last_of('/');
            if (slash != std::string::npos)
                text = current.substr(0, slash + 1) + text;
        }
        current = text;
    }
    target = current;
    return true;
}

bool SgReplacingFile::IsReadOnly(const std::string &path)
{
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    if (::access(path.c_str(), W_OK) != 0)
        return true;
    // A privileged process may write anything: the bits say what the owner meant.
    mode_t bit = S_IWOTH;
    if (status.st_uid == ::geteuid())
        bit = S_IWUSR;
    else if (status.st_gid == ::getegid())
        bit = S_IWGRP;
    return (status.st_mode & bit) == 0;
}
