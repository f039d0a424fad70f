// Under ThreadSanitizer only. civetweb, as Debian builds it, formats the date
// of its answers with gmtime(), whose one static buffer its worker threads
// share: a race inside the library, on text that only goes into an answer's
// Date header. ThreadSanitizer would end every run of the page's server on
// it; the board's own code stays checked.
#if defined(__SANITIZE_THREAD__)
#define BOARD_UNDER_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BOARD_UNDER_THREAD_SANITIZER 1
#endif
#endif

#ifdef BOARD_UNDER_THREAD_SANITIZER
extern "C" const char* __tsan_default_suppressions() {
    return "race:libcivetweb.so\n";
}
#endif
