// Threads, mutexes, events, thread-local storage and one-time initialisation of the procedural
// library. Every operation returns 0 on success and a nonzero code on failure: the system's
// error number, -1 for a missing argument, 22 for invalid arguments of os_once. Callers pass the
// address of a holder (a one-word slot holding the handle).
#pragma once

#include <cstdint>

namespace Vantrel::Base {

struct os_handle_object; // a mutex or an event
using os_handle = os_handle_object *;
struct os_thread;
using os_thread_fn = int (*)(void *argument);
using os_tls_key = unsigned int;

// Recursive mutexes: the owning thread may lock again and must unlock as often.
int os_mutex_create(os_handle *holder);
int os_mutex_lock(os_handle *holder);
int os_mutex_unlock(os_handle *holder);
// Auto-reset events, created not signalled: each set wakes one waiter, and a set that arrives
// while nobody waits is kept for the next one.
int os_event_create(os_handle *holder);
int os_event_set(os_handle *holder);
// Closes a mutex or an event and clears the holder.
int os_handle_close(os_handle *holder);
// Releases the mutex (every level the caller holds), waits for the event, and locks the mutex
// again. When the calling thread was started by os_thread_create and is cancelled meanwhile, it
// exits through os_thread_exit(-1) after relocking. Mutexes a thread of os_thread_create still
// holds when it ends are abandoned: the next locker acquires them.
int os_cond_wait(os_handle *event_holder, os_handle *mutex_holder);

// Starts a thread running start(argument); its result is the thread's exit code. The record is
// shared by the thread and the creator, who must either join or detach it once; after that the
// creator must not use it again.
int os_thread_create(os_thread **holder, const void *attributes, os_thread_fn start, void *argument);
int os_thread_detach(os_thread *record);
bool os_thread_equal(const os_thread *a, const os_thread *b);
// Ends the calling thread with the code when os_thread_create started it (by unwinding its stack
// with an exception of type os_thread_exit_signal, which code must not swallow); returns for
// other threads.
void os_thread_exit(int code);
// Waits for the thread to end and stores its exit code. -1 without waiting for a missing,
// detached or already joined record, or for the calling thread's own record. The wait is a
// cancellation point of the calling thread.
int os_thread_join(os_thread *record, int *exit_code);
// The calling thread's record, or null for threads that os_thread_create did not start.
os_thread *os_thread_self();
// Ends the calling thread with -1 when it has been cancelled; returns otherwise.
void os_thread_testcancel();
// Asks the thread to end at its next cancellation point (os_cond_wait, os_thread_join,
// os_thread_testcancel). 0, or -1 without a record.
int os_thread_cancel(os_thread *record);
// The 32-bit id of a record's thread, 0 without a record.
std::uint32_t os_thread_id(const os_thread *record);
int os_thread_attr_init(const void *attributes, int *place);

struct os_thread_exit_signal {
    int code;
};

int os_tls_alloc(os_tls_key *place);
void *os_tls_get(os_tls_key index);
int os_tls_set(os_tls_key index, void *value);
int os_tls_free(os_tls_key index);

// Runs function(flag_word) once: the caller whose compare-and-swap changes the word from 0 to 1
// runs it; callers that find it running wait until it has finished. 0, or 22 for a missing
// argument.
int os_once(std::int32_t *flag_word, void (*function)(std::int32_t *flag_word));

} // namespace Vantrel::Base
