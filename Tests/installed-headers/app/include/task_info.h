/* The application's own task bookkeeping. */
#ifndef TASK_INFO_H
#define TASK_INFO_H
unsigned app_task_count(void);
#endif
