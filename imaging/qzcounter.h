// The progress counter: 10 slots reporting to one process-wide callback that may stop a transfer.
#ifndef QZCOUNTER_H
#define QZCOUNTER_H

// (counter id, user text, message or null, progress -1 / 0..1000 / 1001) -> 0 to stop.
typedef int (*qzCounterCallback)(int id, const char* user, const char* message, int progress);

qzCounterCallback qzCounterSetCallback(const char* user, qzCounterCallback callback);
qzCounterCallback qzCounterGetCallback();
int qzCounterBegin(const char* message);
void qzCounterTotal(int id, int total, const char* message);
int qzCounterInc(int id);
void qzCounterEnd(int id);

#endif
