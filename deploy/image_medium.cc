/*
 * Works on a FAT volume inside a disk image or block device by running mtools commands on one
 * descriptor, which stays open and locked as long as the medium lives. pwboot is given a scratch
 * directory with a copy of the boot file instead, and read_result takes PWTEMP.BAT from there.
 * Writing needs that scratch directory too, so pwboot_drive has to be called before read_result,
 * add_file and replace_file. A file is written under a temporary name, read back, moved to its own
 * name and read back once more. The directory's listing is cached and dropped around each change.
 */
#include "deploy/image_medium.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <variant>

#include "deploy/child_process.h"
#include "deploy/failure.h"
#include "deploy/medium_names.h"
#include "deploy/partition_table.h"
#include "deploy/report_codes.h"
#include "host/character_types.h"
#include "host/files/dos_names.h"
#include "host/system_calls.h"

namespace deploy {

namespace {
// The number the image has inside each mtools process. drive_ spells it out and mtools() maps the
// image to it, so the two must agree.
constexpr int child_image_descriptor = 3;
constexpr int naming_attempts = 8;
constexpr mode_t private_file_mode = 0600;
constexpr mode_t private_directory_mode = 0700;
// mtools' own settings, whatever the user's configuration says: no check of the boot sector's
// geometry (an image of any size is a disk), short names shown as they stand.
const std::vector<std::string> mtools_settings = {"MTOOLS_SKIP_CHECK=1", "MTOOLS_LOWER_CASE=0",
                                                  "MTOOLS_NO_VFAT=0", "LC_ALL=C.UTF-8"};

// The first line of what a command wrote to standard error, control characters left out.
std::string first_line(std::string_view text) {
    // The words end up in a message on the terminal, which a control character could act on. The
    // result is empty when the command wrote nothing, and fail() then names the exit status.
    std::string line;
    for (char c : text.substr(0, text.find('\n')))
        if (!host::is_ascii_control(static_cast<unsigned char>(c))) line.push_back(c);
    return line;
}

// The name must be new: O_EXCL makes an existing file, or a link of that name, an error instead of
// writing into it.
bool write_private_file(const std::string& path, std::string_view bytes) {
    host::Descriptor file(host::sys::open(
        path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, private_file_mode));
    // The close is checked because some file systems report a failed write only there. release()
    // gives the descriptor up first, so that it is not closed twice.
    return file.valid() &&
           host::write_all(file.get(), bytes.data(), bytes.size()) == bytes.size() &&
           host::sys::close(file.release()) == 0;
}

class ImageMedium : public Medium {
  public:
    ImageMedium(const ImageChoice& choice, host::Descriptor image, std::uint64_t offset,
                int partition)
        : path_(choice.path), image_(std::move(image)) {
        // An offset of 32256 gives "/proc/self/fd/3@@32256". /proc/self is the process that opens
        // the path, so this means descriptor 3 of the mtools command, not of pwdeploy.
        drive_ = "/proc/self/fd/" + std::to_string(child_image_descriptor) + "@@" +
                 std::to_string(offset);
        for (std::string_view component : host::dos_path_components(choice.boot_directory)) {
            directory_ += "/";
            directory_ += component;
        }
        // Partition 1 of disk.img with the directory BOOT is shown as "disk.img (partition
        // 1):\BOOT", and the root of an image without partitions as "disk.img:\".
        where_ = path_ + (partition > 0 ? " (partition " + std::to_string(partition) + ")" : "") +
                 ":" + (directory_.empty() ? "\\" : dos_path(directory_));
    }

    std::string where() const override { return where_; }
    std::string shown(const std::string& name) const override {
        // In the root, where_ already ends in a backslash.
        return where_ + (directory_.empty() ? "" : "\\") + name;
    }

    // The listing is kept until pwdeploy writes or removes a file: each mtools command costs a
    // process.
    std::vector<std::string> names() override {
        if (!listing_) listing_ = list();
        return *listing_;
    }

    std::vector<std::string> list() {
        // -b prints one full path on each line and -a includes hidden files, without which a
        // hidden boot file would seem to be missing. The slash at the end asks for what the
        // directory holds.
        ChildOutcome listed = mtools("mdir", {"-a", "-b", on_medium("") + "/"});
        if (!listed.ok() && !directory_.empty() &&
            listed.errors.find("not found") != std::string::npos)
            throw Failure("there is no directory " + dos_path(directory_) + " in " + path_ +
                          ": name the boot directory with --directory as it is on the medium");
        if (!listed.ok()) fail("cannot list", where_, listed);
        std::vector<std::string> names;
        std::string_view rest = listed.output;
        while (!rest.empty()) {
            std::string_view line = rest.substr(0, rest.find('\n'));
            // The last line may lack its newline; min then keeps the step from going past the end
            // of the text.
            rest.remove_prefix(std::min(rest.size(), line.size() + 1));
            // mdir ends a directory's path with a slash. It goes first, or the cut at the last
            // slash would leave nothing: "::/BOOT/DOS/" becomes "DOS".
            if (!line.empty() && line.back() == '/') line.remove_suffix(1);
            std::size_t slash = line.rfind('/');
            if (slash != std::string_view::npos) line.remove_prefix(slash + 1);
            if (!line.empty()) names.emplace_back(line);
        }
        return names;
    }

    std::optional<FileOnMedium> read_boot_file() override {
        std::optional<std::string> name = find_name(names(), boot_file_name);
        if (!name) return std::nullopt;
        ChildOutcome attributes = mtools("mattrib", {on_medium(*name)});
        if (!attributes.ok()) fail("cannot read", shown(*name), attributes);
        // mattrib prints the flags before the path. The text is cut at "::", since an R in a
        // file's name would otherwise pass for the read-only flag.
        const std::string_view flags =
            std::string_view(attributes.output).substr(0, attributes.output.find("::"));
        if (flags.find('R') != std::string_view::npos)
            throw Failure(shown(*name) +
                          " is read-only (its read-only attribute): clear it "
                          "first (mattrib -r)");
        return FileOnMedium{*name, read_file(*name)};
    }

    // Makes the directory "c" in the scratch directory as pwboot's drive and remembers the scratch
    // path for later calls. An existing "c" makes mkdir fail, so one scratch directory serves one
    // call. Without a boot file the drive starts empty.
    PwbootDrive pwboot_drive(const std::string& scratch,
                             const std::optional<FileOnMedium>& boot_file) override {
        scratch_ = scratch;
        const std::string drive = scratch + "/c";
        if (::mkdir(drive.c_str(), private_directory_mode) != 0 ||
            (boot_file && !write_private_file(drive + "/" + boot_file->name, boot_file->bytes)))
            throw Failure("cannot write in pwdeploy's temporary directory " + scratch + ": " +
                          explain_system_error(errno));
        return {drive, -1};
    }

    FileOnMedium read_result() override {
        const std::string path = scratch_ + "/c/" + std::string(result_file_name);
        host::Descriptor file(
            host::sys::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!file.valid())
            throw Failure("pwboot left no PWTEMP.BAT in pwdeploy's temporary directory: " +
                          explain_system_error(errno));
        FileOnMedium result{std::string(result_file_name), {}};
        char chunk[4096];
        // Short reads go on; only 0 ends the loop.
        for (ssize_t got; (got = host::sys::read(file.get(), chunk, sizeof chunk)) != 0;) {
            if (got < 0)
                throw Failure("cannot read pwboot's PWTEMP.BAT: " + explain_system_error(errno));
            result.bytes.append(chunk, static_cast<std::size_t>(got));
        }
        return result;
    }

    // The status to take a mode from is left unused: FAT keeps no Unix owner or mode, which is
    // also why boot_file_status gives null.
    bool add_file(const std::string& name, std::string_view bytes, const struct stat*) override {
        return put(name, bytes, false);
    }

    void replace_file(const std::string& name, std::string_view bytes,
                      const struct stat*) override {
        // The result can be dropped, as put gives false only when it is not replacing; a failed
        // replacement is thrown.
        put(name, bytes, true);
    }

    void check_unchanged(const std::optional<FileOnMedium>& boot_file) override {
        // The cached listing would only repeat what was seen before, so the image is listed anew.
        listing_ = list();
        std::optional<std::string> name = find_name(*listing_, boot_file_name);
        // There is no file status to compare here, so the whole contents are: a file rewritten
        // with the same bytes counts as unchanged. It is read only when the name still has the
        // same spelling.
        bool unchanged =
            boot_file ? name == boot_file->name && read_file(*name) == boot_file->bytes : !name;
        if (!unchanged)
            throw Failure("the boot file in " + where_ +
                          " changed while pwdeploy ran: run pwdeploy again");
    }

    // pwboot's PWTEMP.BAT is in the private directory, never on the image.
    void remove_result() override {}

    const struct stat* boot_file_status() const override { return nullptr; }

  private:
    static std::string dos_path(std::string path) {
        for (char& c : path)
            if (c == '/') c = '\\';
        return path;
    }

    // With the directory "/BOOT", the name "X.BAT" gives "::/BOOT/X.BAT" and an empty name
    // "::/BOOT". In the root an empty name gives "::", to which list() adds the slash.
    std::string on_medium(const std::string& name) const {
        return "::" + directory_ + (name.empty() ? "" : "/" + name);
    }

    // Throws only when the command could not be started. A command that ran and failed comes back
    // as an outcome, which the caller has to test with ok().
    ChildOutcome mtools(const std::string& command, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {command, "-i", drive_});
        // The child gets the open image itself, so each command works on the file that was opened
        // and locked, even if its path has been renamed since.
        ChildProgram program{std::move(arguments),
                             environment_with({}, mtools_settings),
                             {{image_.get(), child_image_descriptor}},
                             false};
        ChildOutcome outcome = run_child(program);
        if (outcome.start_error == ENOENT)
            throw Failure(command +
                          " is missing: pwdeploy reaches disk images through mtools "
                          "(apt-get install mtools)");
        if (outcome.start_error != 0)
            throw Failure("cannot run " + command + ": " +
                          explain_system_error(outcome.start_error));
        return outcome;
    }

    [[noreturn]] static void fail(const std::string& what, const std::string& where,
                                  const ChildOutcome& outcome) {
        std::string words = first_line(outcome.errors);
        // A failed pipe goes before the text, which may then be cut short.
        if (outcome.pipe_error != 0)
            words = "its words could not be read: " + explain_system_error(outcome.pipe_error);
        else if (words.empty())
            words = "mtools ended with status " + std::to_string(outcome.status);
        const bool full = words.find("Disk full") != std::string::npos ||
                          words.find("No space") != std::string::npos;
        throw Failure(
            what + " " + where + " (" + words + "): " +
            (full ? "the medium is full; make room on it" : "check the image with fsck.fat -n"));
    }

    std::string read_file(const std::string& name) {
        // Without -t, mtype leaves line ends as they are, so the output can be compared byte for
        // byte with what was written.
        ChildOutcome typed = mtools("mtype", {on_medium(name)});
        if (!typed.ok()) fail("cannot read", shown(name), typed);
        return std::move(typed.output);
    }

    // Puts what mtools wrote on the medium; `placed`: a file has taken its name already.
    void sync(bool placed = false) {
        // mtools wrote in another process, but to the same file, so a sync through this descriptor
        // covers its writes.
        if (host::sys::fsync(image_.get()) == 0) return;
        const std::string line =
            "cannot put " + path_ + " on its disk (fsync): " + explain_system_error(errno);
        if (placed) throw NotOnMedium(line);
        throw Failure(line);
    }

    // Takes a temporary file away again, as far as it goes: what failed is what is reported.
    void remove(const std::string& name) {
        // Dropped before the attempt, so that the next listing is a fresh one whether or not mdel
        // succeeds.
        listing_.reset();
        try {
            mtools("mdel", {on_medium(name)});
            host::sys::fsync(image_.get());
        } catch (const Failure&) {
        }
    }

    // Whether the name holds the bytes after an mmove that failed, or whose words were lost
    // (the move may have been made all the same); Uncertain when that cannot be told.
    bool took_its_name(const std::string& name, std::string_view bytes) {
        try {
            // The name alone proves nothing when replacing, as the old file had it too; the bytes
            // tell the new file from the old.
            return find_name(names(), name) == name && read_file(name) == bytes;
        } catch (const Failure& failure) {
            // This leaves put() at once, before its clean-up, so the temporary file is not removed
            // while the outcome is unknown.
            throw Uncertain("cannot tell whether " + shown(name) + " took the new file (" +
                            failure.what() + ")");
        }
    }

    // Writes the bytes into the image under a temporary name, reads them back, and gives them
    // the name: replacing what it holds, or only where nothing has it.
    bool put(const std::string& name, std::string_view bytes, bool replace) {
        // The counter gives each write a local name of its own, out1 and then out2, as
        // write_private_file refuses one that exists.
        const std::string local = scratch_ + "/out" + std::to_string(++files_written_);
        if (!write_private_file(local, bytes))
            throw Failure("cannot write in pwdeploy's temporary directory " + scratch_ + ": " +
                          explain_system_error(errno));
        std::vector<std::string> present = names();
        std::string temporary;
        for (int attempt = 0; attempt < naming_attempts && temporary.empty(); ++attempt) {
            temporary = temporary_name(name, random_digits());
            // A name already in the directory is cleared, which sends the loop on to another draw.
            // After eight taken names it is still empty, and the write is given up before the
            // image is touched.
            if (find_name(present, temporary)) temporary.clear();
        }
        if (temporary.empty()) throw Failure("no temporary name is free in " + where_);
        // A copy that fails may still have made a file, so the old listing is not kept past this
        // point.
        listing_.reset();
        // -D s skips a name that is taken instead of asking what to do, as nobody is there to
        // answer.
        ChildOutcome copied = mtools("mcopy", {"-D", "s", local, on_medium(temporary)});
        if (!copied.ok()) {
            remove(temporary);
            fail("cannot write", shown(name), copied);
        }
        // The contents go to the disk before the move, so that the name is not given to bytes that
        // are still only in memory.
        sync();
        if (read_file(temporary) != bytes) {
            remove(temporary);
            throw Failure(shown(temporary) +
                          " does not read back as written: check the image "
                          "with fsck.fat -n");
        }
        // On a taken name, "o" overwrites and "s" skips.
        ChildOutcome moved =
            mtools("mmove", {"-D", replace ? "o" : "s", on_medium(temporary), on_medium(name)});
        listing_.reset();
        // A move reported as failed counts as done when the name holds the new bytes.
        if (!moved.ok() && !took_its_name(name, bytes)) {
            remove(temporary);
            // When adding, a name that is there by now with other contents is an answer, not a
            // failure: the caller can choose another. remove() has dropped the listing, so this
            // one is new.
            if (!replace && find_name(names(), name)) return false;
            fail("cannot write", shown(name), moved);
        }
        // From here on the name holds the new file, so each failure is thrown as NotOnMedium, also
        // the plain Failure that read_file gives.
        sync(true);
        std::string read_back;
        try {
            read_back = read_file(name);
        } catch (const Failure& failure) {
            throw NotOnMedium(failure.what());
        }
        if (read_back != bytes)
            throw NotOnMedium(shown(name) +
                              " does not read back as written: check the image "
                              "with fsck.fat -n");
        return true;
    }

    std::string path_;
    // Holds the lock, and for a block device the exclusive use, as long as the medium lives.
    host::Descriptor image_;
    std::string drive_;      // the image as mtools is given it, with the volume's offset
    std::string directory_;  // the boot directory, "/BOOT" say; empty for the root
    std::string where_;
    // Empty until pwboot_drive sets it.
    std::string scratch_;
    int files_written_ = 0;
    std::optional<std::vector<std::string>> listing_;  // the boot directory's names
};

// A block device tells its logical sector size, 4096 on some disks. An image file cannot, and it
// is taken to have sectors of boot_sector_size, as is a device that does not answer.
std::uint32_t sector_size_of(int fd, const struct stat& status) {
    int size = 0;
    if (S_ISBLK(status.st_mode) && host::sys::ioctl(fd, BLKSSZGET, &size) == 0 && size > 0)
        return static_cast<std::uint32_t>(size);
    return boot_sector_size;
}
}  // namespace

std::unique_ptr<Medium> open_image_medium(const ImageChoice& choice) {
    // mtools expands wildcards itself and takes a colon as the end of a drive name, so such a
    // component could reach another directory than the one named.
    for (std::string_view component : host::dos_path_components(choice.boot_directory))
        if (component.find_first_of("*?[]:") != std::string_view::npos)
            throw Failure("the boot directory " + choice.boot_directory +
                          " holds a wildcard or a colon: name the directory as it is");
    // This look at the path only serves to choose the flags. After the open, fstat fills the
    // status again from the file really held, and that one is judged.
    struct stat status;
    if (::stat(choice.path.c_str(), &status) != 0)
        throw Failure("cannot open " + choice.path + ": " + explain_system_error(errno));
    // A block device is held exclusively: it cannot be mounted meanwhile, and a mounted one is
    // refused (EBUSY).
    const int flags = (choice.writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                      (S_ISBLK(status.st_mode) ? O_EXCL : 0);
    // O_NONBLOCK and O_NOCTTY matter for a path that is neither file nor disk: the open neither
    // waits on a FIFO nor takes a terminal before the type is tested.
    host::Descriptor image(host::sys::open(choice.path.c_str(), flags));
    if (!image.valid() && errno == EBUSY)
        throw Failure(choice.path +
                      " is in use (mounted?): give pwdeploy the directory it is "
                      "mounted at, or unmount it first");
    if (!image.valid())
        throw Failure("cannot open " + choice.path + (choice.writable ? " for writing" : "") +
                      ": " + explain_system_error(errno));
    if (host::sys::fstat(image.get(), &status) != 0 ||
        (!S_ISREG(status.st_mode) && !S_ISBLK(status.st_mode)))
        throw Failure(choice.path + " is neither a directory, a disk image nor a block device");
    // mtools takes no lock of an image: two installs at once would write over each other. The
    // lock lasts as long as a command started with the image's descriptor.
    if (host::sys::flock(image.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        throw Failure("another pwdeploy is installing on " + choice.path +
                      ": wait until it has ended");
    const std::uint32_t sector_size = sector_size_of(image.get(), status);
    std::string first(sector_size, '\0');
    ssize_t got = host::sys::pread(image.get(), first.data(), first.size(), 0);
    if (got < 0) throw Failure("cannot read " + choice.path + ": " + explain_system_error(errno));
    // An image shorter than a sector gives fewer bytes. The text is cut to them, so that
    // find_volume does not take the zero filling for contents.
    first.resize(static_cast<std::size_t>(got));
    auto volume = find_volume(first, choice.partition, sector_size);
    if (const auto* none = std::get_if<NoVolume>(&volume))
        throw Failure(choice.path + " holds no FAT file system pwdeploy can use: " + none->reason);
    // Reached only with a volume found, since NoVolume has thrown above. Its offset becomes the
    // part after "@@" in the drive that mtools is given.
    const Volume& found = std::get<Volume>(volume);
    return std::make_unique<ImageMedium>(choice, std::move(image), found.offset, found.partition);
}

}  // namespace deploy
