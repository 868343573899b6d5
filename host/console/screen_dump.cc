#include "host/console/screen_dump.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/console/screen_settings.h"
#include "host/files/replacement_file.h"
#include "host/setting_file.h"
#include "host/system_calls.h"

namespace host {

namespace {
constexpr int no_copy = -1;

// Two buffers: the one published stays untouched while the next copy goes into the other,
// so that a signal handler never reads a half-written dump.
struct DumpCopy {
    int directory = -1;  // where the dump is made, opened at start
    char name[NAME_MAX + 1]{};
    mode_t umask = 0;
    std::unique_ptr<char[]> buffers[2];
    std::size_t capacities[2]{};
    std::size_t lengths[2]{};
    std::atomic<int> published{no_copy};
};
static_assert(std::atomic<int>::is_always_lock_free);
DumpCopy g_copy;

// The directory and name of the dump, in static storage; replaces any kept before.
void keep_place(SettingFile file) {
    if (g_copy.directory >= 0) sys::close(g_copy.directory);
    g_copy.directory = file.directory.release();
    std::snprintf(g_copy.name, sizeof g_copy.name, "%s", file.name.c_str());
    g_copy.umask = process_creation_mask();  // read now, not in a signal handler
}

// Writes the bytes to a new file that replaces the dump whole. 0 or the errno.
int replace_dump(const char* bytes, std::size_t length) noexcept {
    ReplacementFile dump;
    if (int error = dump.create(g_copy.directory, g_copy.name)) return error;
    errno = 0;
    if (write_all(dump.fd(), bytes, length) != length) return errno != 0 ? errno : ENOSPC;
    return dump.replace({setting_file_mode, std::nullopt, g_copy.umask}, false);
}

// Both buffers take the largest dump at once, so that renewing the copy never needs memory
// that the start did not find.
void reserve_copies(std::size_t capacity) {
    for (std::size_t n = 0; n < 2; ++n) {
        if (g_copy.capacities[n] >= capacity) continue;
        g_copy.buffers[n] = std::make_unique<char[]>(capacity);
        g_copy.capacities[n] = capacity;
    }
}

void publish_copy(std::string_view text) {
    int current = g_copy.published.load(std::memory_order_acquire);
    int next = current == 0 ? 1 : 0;
    auto n = static_cast<std::size_t>(next);
    if (g_copy.capacities[n] < text.size()) {
        g_copy.buffers[n] = std::make_unique<char[]>(text.size());
        g_copy.capacities[n] = text.size();
    }
    if (!text.empty()) std::memcpy(g_copy.buffers[n].get(), text.data(), text.size());
    g_copy.lengths[n] = text.size();
    g_copy.published.store(next, std::memory_order_release);
}

// Passes everything on to the display it wraps; a flush after a change renews the copy. All
// the memory it needs it takes at start.
class DumpCopyingDisplay final : public Display {
  public:
    explicit DumpCopyingDisplay(std::unique_ptr<Display> inner) : inner_(std::move(inner)) {
        reserve_copies(inner_->largest_dump());
        text_.reserve(inner_->largest_dump());
        renew_copy();
    }

    int width() const override { return inner_->width(); }
    int height() const override { return inner_->height(); }
    CellPosition cursor_at_start() const override { return inner_->cursor_at_start(); }

    void put(CellPosition cell, std::uint8_t code, std::uint8_t attribute) override {
        inner_->put(cell, code, attribute);
        changed_ = true;
    }
    void scroll_up(int top, int bottom, std::uint8_t attribute) override {
        inner_->scroll_up(top, bottom, attribute);
        changed_ = true;
    }
    void blank(int top, int bottom, std::uint8_t attribute) override {
        inner_->blank(top, bottom, attribute);
        changed_ = true;
    }
    void place_cursor(CellPosition cursor) override {
        inner_->place_cursor(cursor);
        changed_ = true;
    }
    void hide_cursor() override { inner_->hide_cursor(); }
    void show_cursor() override { inner_->show_cursor(); }
    void bell() override {
        inner_->bell();
        changed_ = true;
    }
    // Polling the keyboard flushes too, many times a second: the copy is renewed only when
    // something changed.
    void flush() override {
        inner_->flush();
        if (!changed_) return;
        changed_ = false;
        renew_copy();
    }
    void dump_into(std::string& out) const override { inner_->dump_into(out); }

  private:
    void renew_copy() {
        text_.clear();
        inner_->dump_into(text_);
        publish_copy(text_);
    }

    std::unique_ptr<Display> inner_;
    bool changed_ = false;
    std::string text_;  // the dump being copied
};
}  // namespace

std::unique_ptr<Display> keep_dump_for_signals(std::unique_ptr<Display> display,
                                               const std::string& path) {
    keep_place(find_setting_file(screen_dump_setting, path));
    return std::make_unique<DumpCopyingDisplay>(std::move(display));
}

int write_final_dump(Display& display) {
    display.flush();  // the copy is the display as it stands now
    return write_dump_copy();
}

int write_dump_copy() noexcept {
    int published = g_copy.published.load(std::memory_order_acquire);
    if (published == no_copy || g_copy.directory < 0) return 0;
    auto n = static_cast<std::size_t>(published);
    return replace_dump(g_copy.buffers[n].get(), g_copy.lengths[n]);
}

}  // namespace host
