// The page's side of the web backend: functions of web_library.js (linked with --js-library) that
// the backend calls. Those that yield to the browser are listed in ASYNCIFY_IMPORTS. Strings are
// UTF-8; memory the page allocates with malloc is freed by the caller.
#pragma once

#include <cstdint>

extern "C" {

// Builds the page's menu, canvas and dialogs and starts listening.
void drovik_js_init(int32_t fieldWidth, int32_t fieldHeight);
// Yields until the backend is woken by something posted, or `timeoutMs` (negative: no limit).
void drovik_js_sleep(int32_t timeoutMs);
// Puts the visible buffer on the canvas: now, or once the display frame of the last update is
// over. At most one update a frame.
void drovik_js_request_frame();
void drovik_js_set_menu(int32_t index, int32_t enabled);
// Writes `size` bytes of UTF-8 text at `utf8` to the clipboard (a Ctrl+C is the user's gesture
// the browser asks for); a page that refuses it keeps its own Copy button.
void drovik_js_copy_text(const char* utf8, int32_t size);
// Holds the pointer on the lane (client pixels, inclusive), asking for pointer lock if not held.
void drovik_js_hold_pointer(int32_t left, int32_t top, int32_t right, int32_t bottom);
void drovik_js_free_pointer();
void drovik_js_set_cursor_hidden(int32_t hidden);
// Tells the page whether a run waits for the pointer lock.
void drovik_js_set_held(int32_t held);
// Draws white glyph pixels of `utf8` into the 0x00RRGGBB pixels, top-left at (x, y).
void drovik_js_draw_text(uint32_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t x,
                         int32_t y, const char* utf8);
int32_t drovik_js_line_height();
// The local short date and time; malloc'd.
char* drovik_js_local_time();
void drovik_js_message_box(const char* text, const char* title, int32_t columns);
// The name typed, malloc'd; "" when cancelled.
char* drovik_js_input_box(const char* prompt, const char* title);
void drovik_js_beep();
void drovik_js_ended(int32_t exitCode);
// Offers to download and load the file stored under `key`.
void drovik_js_offer_file(const char* key);
// Offers to download the newest replay, which the page asks drovik_web_newest_replay for.
void drovik_js_offer_replays();
// Waits for the Web Lock of the item `key` (every window of the page takes it around a change of
// the item); 1 once held, 0 when the browser has none to take.
int32_t drovik_js_lock_item(const char* key);
// Ends the Web Lock drovik_js_lock_item took.
void drovik_js_unlock_item();
// Shows the last run's result: `label` in words for the playfield's accessible name, `copy` for
// the page's line and its Copy button.
void drovik_js_show_result(const char* label, const char* copy);
// 0 present (the bytes in *data), 1 missing, 2 unusable (the reason in *data).
int32_t drovik_js_storage_read(const char* key, char** data, int32_t* length);
// Nothing on success, else the reason, malloc'd.
char* drovik_js_storage_write(const char* key, const char* bytes, int32_t length);
// Every key of the storage, UTF-8, each ended by a zero byte, in *data (malloc'd; nothing when the
// storage cannot be read); gives their length.
int32_t drovik_js_storage_keys(char** data);
// 1 when the item was removed, 0 when there was none or the storage refused.
int32_t drovik_js_storage_remove(const char* key);
}
