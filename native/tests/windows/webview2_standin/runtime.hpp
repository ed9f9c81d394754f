// The stand-in's runtime: the one thread its objects belong to (the thread that created the
// environment), the queue through which every asynchronous answer reaches that thread's
// message loop later, and the log of what the backend did.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sdk.hpp"

namespace mireval::webview2_standin {

using Json = nlohmann::ordered_json;

// Binds the runtime to the calling thread and makes its hidden message window.
bool bind_runtime_thread();
bool on_runtime_thread();

// Runs `task` on the runtime's thread from its message loop, after the current call has
// returned, in the order posted.
void post(std::function<void()> task);

// Calls `tick` on the runtime's thread every `ms` milliseconds from its message loop.
void set_tick(UINT ms, void (*tick)());

// One line of the log: {"event": event, ...fields}. Any thread.
void log_event(std::string_view event, Json fields = Json::object());

// The process's last line, written without the log's lock or the heap: at the process's end
// the other threads are gone, and one of them may have held either.
void log_process_exit();

// Notes for the log, each answering what the member answers.
void note_unimplemented(const char* object, std::size_t slot);
HRESULT note_wrong_thread(const char* object);
void note_failure(const char* object);
void note_handler_failed(std::string_view event, HRESULT hr);

std::string hresult_text(HRESULT hr);

// A rectangle for the log: its corner and its size.
Json rect_json(const RECT& r);

// The value of the environment variable `name`; empty when it is not set.
std::wstring environment_text(const wchar_t* name);

}  // namespace mireval::webview2_standin
