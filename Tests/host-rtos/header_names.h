/* The header name check, written in C. */
#ifndef HEADER_NAMES_H
#define HEADER_NAMES_H

#ifdef __cplusplus
extern "C" {
#endif

/* Uses the names; returns how many of the checks on them failed. */
int header_names_check(void);

#ifdef __cplusplus
}
#endif

#endif
