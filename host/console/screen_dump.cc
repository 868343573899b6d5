#include "host/console/screen_dump.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "host/system_calls.h"

namespace host {

namespace {
constexpr int no_copy = -1;

// Two buffers: the one published stays untouched while the next copy goes into the other,
// so that a signal handler never reads a half-written dump.
struct DumpCopy {
    char path[PATH_MAX]{};
    std::unique_ptr<char[]> buffers[2];
    std::size_t capacities[2]{};
    std::size_t lengths[2]{};
    std::atomic<int> published{no_copy};
};
static_assert(std::atomic<int>::is_always_lock_free);
DumpCopy g_copy;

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

// Passes everything on to the display it wraps; a flush after a change renews the copy.
class DumpCopyingDisplay final : public Display {
  public:
    explicit DumpCopyingDisplay(std::unique_ptr<Display> inner) : inner_(std::move(inner)) {
        publish_copy(inner_->dump());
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
        publish_copy(inner_->dump());
    }
    std::string dump() const override { return inner_->dump(); }

  private:
    std::unique_ptr<Display> inner_;
    bool changed_ = false;
};
}  // namespace

void write_screen_dump(const std::string& path, std::string_view text) {
    int fd = sys::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return;
    write_all(fd, text.data(), text.size());
    sys::close(fd);
}

std::unique_ptr<Display> keep_dump_for_signals(std::unique_ptr<Display> display,
                                               const std::string& path) {
    if (path.size() >= sizeof g_copy.path) return display;  // no file could have that name
    std::memcpy(g_copy.path, path.c_str(), path.size() + 1);
    return std::make_unique<DumpCopyingDisplay>(std::move(display));
}

void write_dump_copy() noexcept {
    int published = g_copy.published.load(std::memory_order_acquire);
    if (published == no_copy) return;
    auto n = static_cast<std::size_t>(published);
    int fd = sys::open(g_copy.path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return;
    write_all(fd, g_copy.buffers[n].get(), g_copy.lengths[n]);
    sys::close(fd);
}

}  // namespace host
