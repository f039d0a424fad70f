/*
 * Short form of the fatal check for kernel sources: check(condition).
 * Include it after every other header of the unit, since the name is short.
 */
#ifndef NIMBRA_CHECK_H
#define NIMBRA_CHECK_H

#include "nimbra/crash.h"

#define check(condition) NIMBRA_CHECK(condition)

#endif
