/*
 * Runs a command on a new thread given a large stack, waits for it and returns its int result;
 * when the attributes, stack size or thread cannot be set up, the command runs on the calling
 * thread instead.
 */
#include "host/common/CommandStack.h"

#include <pthread.h>

namespace {

struct Job {
    const std::function<int()> *command;
    int result;
};

void *RunJob(void *argument)
{
    auto *job = static_cast<Job *>(argument);
    job->result = (*job->command)();
    return nullptr;
}

} // namespace

int RunOnCommandStack(const std::function<int()> &command)
{
    Job job{&command, 1};
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return command();
    pthread_t thread;
    const bool made =
        pthread_attr_setstacksize(&attr, kCommandStackBytes) == 0 && pthread_create(&thread, &attr, RunJob, &job) == 0;
    pthread_attr_destroy(&attr);
    if (!made)
        return command();
    // The join must come before returning: the thread reads `job` and `command`, which live on
    // this frame.
    pthread_join(thread, nullptr);
    return job.result;
}
