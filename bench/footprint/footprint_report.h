/*
 * The footprint programs' report, one line per figure on the console:
 *   footprint <program> heap_total <bytes>
 *   footprint <program> heap_used <bytes>     in use now
 *   footprint <program> heap_peak <bytes>     the most ever in use
 *   footprint <program> stack <task> <bytes>  the least free stack seen
 * Written straight to the UART, so that it works at exit too.
 */
#ifndef NIMBRA_FOOTPRINT_REPORT_H
#define NIMBRA_FOOTPRINT_REPORT_H

#ifdef __cplusplus
extern "C" {
#endif

void footprint_report(const char* program);

#ifdef __cplusplus
}
#endif

#endif
