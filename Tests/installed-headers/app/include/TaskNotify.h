/* The application's own notification demo, guarded as such headers are. */
#ifndef TASK_NOTIFY_H
#define TASK_NOTIFY_H
void vStartTaskNotifyTask(void);
#endif
