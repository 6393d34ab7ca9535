// Objects handed from one thread to another through Qt's event queue, made visible to
// ThreadSanitizer. Qt is not built with it, so the queue's own locking is invisible to it: the
// posting thread marks the object handed over once it has filled it, the receiving thread
// marks it taken over before it reads it. In every other build both are empty.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define MELVORA_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MELVORA_TSAN 1
#endif
#endif

#ifdef MELVORA_TSAN
extern "C" void __tsan_acquire(void* pAddr);
extern "C" void __tsan_release(void* pAddr);

inline void HandOver(void* pObject) {
    __tsan_release(pObject);
}
inline void TakeOver(void* pObject) {
    __tsan_acquire(pObject);
}
#else
inline void HandOver(void*) {}
inline void TakeOver(void*) {}
#endif
