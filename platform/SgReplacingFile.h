#pragma once
// A file written whole or not at all, in place of the file a name leads to.
//
// The name may be a symbolic link (or a chain of them, relative or absolute):
// the new content goes to the file at the end of the chain, and every link
// stays a link. It is written into a temporary file beside that file, which
// takes the old file's permissions and then its place in one rename, so a
// failed write leaves the old file as it was. A file with several names (hard
// links) stays one file: the finished content is copied into it in place, so
// that every name shows it.
//
//   SgReplacingFile file(path);
//   if (!file.IsOpen() || !WriteAll(file.GetDescriptor(), text) || !file.Commit())
//       Tell("Cannot write " + path + ": " + file.GetError());
//
// A writer that opens files by name (a library's own output) writes into
// GetTemporaryPath() instead of the descriptor. The temporary goes with the
// object unless Commit put it in place.
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "platform/PlatformExport.h"

class PLATFORM_API SgReplacingFile {
public:
    struct Options {
        // The permissions of a file that did not exist yet, before the umask
        // takes its bits away; an existing file keeps its own.
        mode_t newFileMode = 0666;
        // A file its owner made read-only is the owner's to keep: refused.
        bool refuseReadOnly = true;
    };

    // Links followed one after another before the chain counts as a loop.
    static constexpr int kMaxLinks = 40;

    // Finds what `path` leads to and makes the temporary file beside it.
    explicit SgReplacingFile(const std::string &path);
    SgReplacingFile(const std::string &path, const Options &options);
    ~SgReplacingFile();
    SgReplacingFile(const SgReplacingFile &) = delete;
    SgReplacingFile &operator=(const SgReplacingFile &) = delete;

    // False when no temporary could be made; GetError says why.
    bool IsOpen() const { return !m_temporary.empty(); }
    // The temporary, open for writing; -1 once Commit or GetTemporaryPath closed it.
    int GetDescriptor() const { return m_descriptor; }
    // Writes all of `text` at the end of what the descriptor wrote so far;
    // false with GetError set when the file system refused part of it.
    bool Write(std::string_view text);
    // Hands `write` a stream into the temporary that passes what it is given
    // on a block at a time (a large text is never held whole). False when
    // `write` answers false or the file refused a byte; GetError says why in
    // the second case and is empty in the first.
    bool WriteStream(const std::function<bool(std::ostream &)> &write);
    // For writers that open the temporary by name: the descriptor is closed
    // first, so that nothing writes through it meanwhile.
    const std::string &GetTemporaryPath();
    // The file the name leads to (the name itself when it is no link).
    const std::string &GetTarget() const { return m_target; }
    // Puts the written content in place of the target; false with GetError
    // set when it could not be done, the target then as it was (or, where
    // a copy in place broke off, the new content kept in a file the error names).
    bool Commit();
    // Why the last step failed, to follow "Cannot write NAME: ".
    const std::string &GetError() const { return m_error; }

    // Whether a file can be written at `path` through this class: what the
    // name leads to is no folder and not read-only, and its folder exists and
    // may be written in. `why` says what stands in the way otherwise.
    static bool CanReplace(const std::string &path, std::string &why);
    // Where `path` leads through its symbolic links; false with `why` for a
    // loop or a link that cannot be read.
    static bool ResolveLinks(const std::string &path, std::string &target, std::string &why);
    // An existing regular file its user may not write (the access check, or
    // the mode bits where the process is privileged and access says yes).
    static bool IsReadOnly(const std::string &path);

private:
    bool Fail(const std::string &why);
    bool CopyInPlace();
    void CloseDescriptor();

    std::string m_path;
    std::string m_target;
    std::string m_temporary;
    std::string m_error;
    int m_descriptor = -1;
    bool m_kept = false;
};
