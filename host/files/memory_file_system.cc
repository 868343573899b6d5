/*
 * Keeps a small DOS file system in maps so that callers can be run without a disk. Names are first
 * turned into upper-case keys such as "C:\DIR\FILE", which index the directories, files and links.
 * Open and create check the drive and directory, then hand out a handle holding the key and a
 * position; read, write and truncate go through that handle to the shared bytes, so two handles on
 * one file see each other's changes. The calls that count themselves do so first and may meet an
 * injected fault there, before looking at the drive or handle.
 */
#include "host/files/memory_file_system.h"

#include <algorithm>
#include <cstring>

#include "host/character_types.h"
#include "host/files/dos_names.h"

namespace host {

namespace {
// A key without a backslash is its own parent: "C:\A\B" gives "C:\A", "C:\A" gives "C:", and "C:"
// gives "C:" again.
std::string parent_of(const std::string& key) {
    auto cut = key.find_last_of('\\');
    return cut == std::string::npos ? key : key.substr(0, cut);
}
}  // namespace

MemoryFileSystem::MemoryFileSystem() {
    add_drive('C');
}

void MemoryFileSystem::add_drive(char letter) {
    drives_[drive_index(letter)].exists = true;
    // The root is stored without a backslash, as parent_of and key_of give it, so files in the
    // root pass check_directory.
    directories_.insert(std::string(1, ascii_upper(letter)) + ":");
}

void MemoryFileSystem::set_disk_present(char letter, bool present) {
    // Looked at only when a name is opened or created; handles already open go on working.
    drives_[drive_index(letter)].disk_present = present;
}

void MemoryFileSystem::set_write_protected(char letter, bool protect) {
    drives_[drive_index(letter)].write_protected = protect;
}

// Gives one spelling to each name: "c:/games/" becomes "C:\GAMES". Stripping stops at two
// characters, so "C:\" becomes "C:", the key of the root. The current directory is not applied.
std::string MemoryFileSystem::key_of(std::string_view dos_name) {
    std::string key;
    for (char c : dos_name) key += c == '/' ? '\\' : ascii_upper(c);
    while (key.size() > 2 && key.back() == '\\') key.pop_back();
    return key;
}

std::string MemoryFileSystem::file_key_of(std::string_view dos_name) const {
    std::string key = key_of(dos_name);
    auto link = links_.find(key);
    return link == links_.end() ? key : link->second;
}

MemoryFileSystem::File& MemoryFileSystem::new_file(const std::string& key) {
    File& file = files_[key];
    // Node 0 marks an entry the lookup above has just made. A file that was there keeps its node,
    // and so its identity, when it is put or created again.
    if (file.node == 0) file.node = next_node_++;
    return file;
}

void MemoryFileSystem::add_link(std::string_view dos_name, std::string_view existing) {
    std::string key = key_of(dos_name);
    add_directory(parent_of(key));
    // The existing name is resolved now, so a link to a link stores the file's own key and
    // file_key_of needs only one lookup.
    links_[key] = file_key_of(existing);
}

void MemoryFileSystem::add_directory(std::string_view dos_name) {
    std::string key = key_of(dos_name);
    // Climbs until a directory is already known or the root has been added: for "C:\A\B" it adds
    // that, then "C:\A", and stops at "C:".
    while (directories_.insert(key).second && key.find('\\') != std::string::npos)
        key = parent_of(key);
}

void MemoryFileSystem::put_file(std::string_view dos_name, std::string bytes, FileKind kind) {
    std::string key = key_of(dos_name);
    add_directory(parent_of(key));
    File& file = new_file(key);
    file.bytes = std::move(bytes);
    file.kind = kind;
}

std::optional<std::string> MemoryFileSystem::contents(std::string_view dos_name) const {
    auto file = files_.find(file_key_of(dos_name));
    if (file == files_.end()) return std::nullopt;
    return file->second.bytes;
}

void MemoryFileSystem::set_current(char drive, std::string directory) {
    current_drive_ = ascii_upper(drive);
    current_directory_ = std::move(directory);
}

void MemoryFileSystem::fail_call(FileCall call, FileFailure failure, int nth) {
    faults_.push_back(Fault{call, nth, failure, std::nullopt});
}

void MemoryFileSystem::shorten_write(std::size_t bytes_written, int nth) {
    // The failure stays empty; it is the byte count that tells write this is a short write.
    faults_.push_back(Fault{FileCall::write, nth, {}, bytes_written});
}

// Counts the call; gives the fault that fires at it, if any.
const MemoryFileSystem::Fault* MemoryFileSystem::take_fault(FileCall call) {
    ++calls_[static_cast<std::size_t>(call)];
    const Fault* fired = nullptr;
    for (auto it = faults_.begin(); it != faults_.end();) {
        // The kind is tested first, so other calls do not use up the count. The loop goes on after
        // a fault fires so that later ones count this call too: faults set for the 1st and 2nd
        // read fire at two successive reads. Of several firing at once, the last added is given.
        if (it->call == call && --it->remaining == 0) {
            // Copied out because the erase destroys the entry; the pointer given stays good until
            // another fault fires and overwrites the copy.
            fired_ = *it;
            fired = &fired_;
            it = faults_.erase(it);
        } else {
            ++it;
        }
    }
    return fired;
}

MemoryFileSystem::Handle* MemoryFileSystem::find(FileHandle handle) {
    auto it = handles_.find(handle);
    return it == handles_.end() ? nullptr : &it->second;
}

FileFailure MemoryFileSystem::check_directory(const std::string& key) const {
    int drive = drive_of(key);
    // The negative index must be ruled out before the array is touched.
    if (drive < 0 || !drives_[drive].exists) return FileFailure::dos(DosError::path_not_found);
    if (!drives_[drive].disk_present) return FileFailure::interrupt(CriticalError::drive_not_ready);
    if (!directories_.count(parent_of(key))) return FileFailure::dos(DosError::path_not_found);
    return {};
}

FileResult<FileHandle> MemoryFileSystem::open(std::string_view dos_name, OpenAccess access) {
    if (const Fault* fault = take_fault(FileCall::open)) return {-1, fault->failure};
    std::string key = file_key_of(dos_name);
    if (FileFailure missing = check_directory(key); !missing.ok()) return {-1, missing};
    if (directories_.count(key)) return {-1, FileFailure::dos(DosError::access_denied)};
    auto file = files_.find(key);
    if (file == files_.end()) return {-1, FileFailure::dos(DosError::file_not_found)};
    // Write protection is not looked at here: the open succeeds, and the first write or truncate
    // gives the critical error.
    bool writing = access == OpenAccess::write_only;
    if (writing && file->second.kind == FileKind::read_only)
        return {-1, FileFailure::dos(DosError::access_denied)};
    FileHandle handle = next_handle_++;
    handles_[handle] = Handle{key, 0, writing};
    return {handle, {}};
}

FileResult<FileHandle> MemoryFileSystem::create(std::string_view dos_name) {
    if (const Fault* fault = take_fault(FileCall::create)) return {-1, fault->failure};
    std::string key = file_key_of(dos_name);
    if (FileFailure missing = check_directory(key); !missing.ok()) return {-1, missing};
    auto file = files_.find(key);
    if (directories_.count(key) ||
        (file != files_.end() && file->second.kind == FileKind::read_only))
        return {-1, FileFailure::dos(DosError::access_denied)};
    if (drives_[drive_index(key[0])].write_protected)
        return {-1, FileFailure::interrupt(CriticalError::write_protected)};
    // An existing file is emptied but keeps its kind and node.
    new_file(key).bytes.clear();
    FileHandle handle = next_handle_++;
    handles_[handle] = Handle{key, 0, true};
    return {handle, {}};
}

FileResult<std::size_t> MemoryFileSystem::read(FileHandle handle, char* buffer, std::size_t size) {
    // Noted before the fault is taken, so failed reads are listed too.
    read_sizes_.push_back(size);
    if (const Fault* fault = take_fault(FileCall::read)) return {0, fault->failure};
    Handle* open_file = find(handle);
    if (!open_file || open_file->writing) return {0, FileFailure::dos(DosError::access_denied)};
    const std::string& bytes = files_[open_file->key].bytes;
    // Another handle may have cut the file below this position; the test keeps the subtraction
    // from wrapping. With 10 bytes, position 8 and size 5, the count is 2.
    std::size_t count =
        open_file->position < bytes.size() ? std::min(size, bytes.size() - open_file->position) : 0;
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): a read fills bytes, not a string
    std::memcpy(buffer, bytes.data() + open_file->position, count);
    open_file->position += count;
    return {count, {}};
}

FileResult<std::size_t> MemoryFileSystem::write(FileHandle handle, std::string_view bytes) {
    write_sizes_.push_back(bytes.size());
    const Fault* fault = take_fault(FileCall::write);
    if (fault && !fault->bytes_written) return {0, fault->failure};
    Handle* open_file = find(handle);
    if (!open_file || !open_file->writing) return {0, FileFailure::dos(DosError::access_denied)};
    if (drives_[drive_index(open_file->key[0])].write_protected)
        return {0, FileFailure::interrupt(CriticalError::write_protected)};
    // A limit beyond the length asked for writes everything.
    if (fault) bytes = bytes.substr(0, *fault->bytes_written);
    std::string& data = files_[open_file->key].bytes;
    // Grows but never shrinks the file: 10 bytes, position 8 and 4 new bytes make 12. A gap before
    // the position is filled with zeros, and replace needs the position to lie within the string.
    data.resize(std::max(data.size(), open_file->position + bytes.size()));
    data.replace(open_file->position, bytes.size(), bytes);
    open_file->position += bytes.size();
    return {bytes.size(), {}};
}

FileFailure MemoryFileSystem::truncate(FileHandle handle) {
    if (const Fault* fault = take_fault(FileCall::truncate)) return fault->failure;
    Handle* open_file = find(handle);
    if (!open_file || !open_file->writing) return FileFailure::dos(DosError::access_denied);
    if (drives_[drive_index(open_file->key[0])].write_protected)
        return FileFailure::interrupt(CriticalError::write_protected);
    File& file = files_[open_file->key];
    // Cuts at the position, or extends with zeros when the file is shorter.
    if (file.kind != FileKind::character_device) file.bytes.resize(open_file->position);
    return {};
}

FileFailure MemoryFileSystem::close(FileHandle handle) {
    const Fault* fault = take_fault(FileCall::close);
    // Released before the fault is reported, so a failed close leaves no open handle.
    bool known = handles_.erase(handle) > 0;
    if (fault) return fault->failure;
    return known ? FileFailure{} : FileFailure::dos(DosError::other);
}

FileResult<DeviceInfo> MemoryFileSystem::device_info(FileHandle handle) {
    if (const Fault* fault = take_fault(FileCall::device_info)) return {{}, fault->failure};
    Handle* open_file = find(handle);
    if (!open_file) return {{}, FileFailure::dos(DosError::other)};
    const File& file = files_[open_file->key];
    // Names linked to one file report the same node, which lets a caller see that they are the
    // same file.
    return {DeviceInfo{file.kind == FileKind::character_device, FileIdentity{0, file.node}}, {}};
}

FileFailure MemoryFileSystem::set_raw_mode(FileHandle handle) {
    if (const Fault* fault = take_fault(FileCall::set_raw_mode)) return fault->failure;
    return find(handle) ? FileFailure{} : FileFailure::dos(DosError::other);
}

FileResult<std::string> MemoryFileSystem::current_directory(char drive) {
    int index = drive_index(drive);
    if (index < 0 || !drives_[index].exists) return {{}, FileFailure::dos(DosError::invalid_drive)};
    if (ascii_upper(drive) == current_drive_) return {current_directory_, {}};
    return {std::string(), {}};
}

}  // namespace host
