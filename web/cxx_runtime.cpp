// What the browser build's C++ runtime lacks.
//
// Exceptions: the runtime is built without them, yet a frame's error must end that frame and nothing more, as
// in the window. A throw comes here and is handed to the script, whose own exception unwinds the frame back
// to the script's step; the script puts the stack pointer back and tells the viewer the frame ended.
#include <cstdlib>
#include <exception>

extern "C" {

[[noreturn]] __attribute__((import_module("potamop"), import_name("frame_error"))) void potamop_frame_error(
    const char* what);

void* __cxa_allocate_exception(std::size_t bytes) noexcept { return std::malloc(bytes); }
void __cxa_free_exception(void* p) noexcept { std::free(p); }

[[noreturn]] void __cxa_throw(void* thrown, void* /*type*/, void (* /*destructor*/)(void*)) {
  // Every error the game throws is a standard exception.
  potamop_frame_error(static_cast<std::exception*>(thrown)->what());
}

// Destructors of thread_local objects: the module has one thread and is
// never ended, so they are never run.
int __cxa_thread_atexit(void (*)(void*), void*, void*) { return 0; }

}  // extern "C"
