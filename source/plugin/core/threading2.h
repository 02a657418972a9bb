// Second-generation parallel runner: splits a VertexRange into up to 32 consecutive slices and hands
// each task a VertexSubrange (offset and count into the caller's range), so nothing is copied.
// An indexed range must have its sorted cache built (VertexRange::rebuildSortedCache) before run.
//
//   ParallelVertexRange2::run(taskFunc, range, data)
//     taskFunc: callable as taskFunc(const VertexSubrange& slice, T& data); iterate with slice.forEach.
//     range:    the vertices to visit; read by every task, modified by none.
//     data:     shared by every task; tasks may only write state partitioned by vertex.
//   Returns when every task has finished. Tasks must not throw.
//   run_sync: the same on the calling thread, in one slice covering the whole range.
#pragma once

#include "core/taskSlicing.h"
#include "core/vertexrange.h"

#include <maya/MThreadPool.h>

#include <algorithm>
#include <array>

class ParallelVertexRange2 {
public:
    static constexpr unsigned int NUM_TASKS = 32;
    static constexpr unsigned int MIN_VERTICES_PER_TASK = 1;

    // Slice length: max(ceil(size / NUM_TASKS), MIN_VERTICES_PER_TASK).
    static unsigned int calcTaskVertexCount(const VertexRange& range) {
        return ::calcTaskVertexCount<NUM_TASKS, MIN_VERTICES_PER_TASK>(range);
    }

    template <typename T, typename TaskFunc>
    static void run(TaskFunc taskFunc, const VertexRange& range, T& data) {
        const unsigned int taskSize = calcTaskVertexCount(range);
        if (range.size() <= taskSize) {
            run_sync(taskFunc, range, data);
            return;
        }
        SectionData<T, TaskFunc> section{&data, &taskFunc, &range};
        MThreadPool::newParallelRegion(&runSection<T, TaskFunc>, &section);
    }

    template <typename T, typename TaskFunc>
    static void run_sync(TaskFunc taskFunc, const VertexRange& range, T& data) {
        taskFunc(VertexSubrange::all(range), data);
    }

private:
    template <typename T, typename TaskFunc> struct SectionData {
        T* data;
        TaskFunc* taskFunc;
        const VertexRange* range;
    };

    template <typename Section> struct TaskData {
        Section* section = nullptr;
        VertexSubrange subrange;
    };

    template <typename T, typename TaskFunc>
    static void runSection(void* sectionData, MThreadRootTask* root) {
        using Section = SectionData<T, TaskFunc>;
        auto& section = *static_cast<Section*>(sectionData);

        std::array<TaskData<Section>, NUM_TASKS> tasks;
        const unsigned int taskSize = calcTaskVertexCount(*section.range);
        const unsigned int size = section.range->size();
        unsigned int offset = 0;
        for (unsigned int i = 0; i < NUM_TASKS && offset < size; ++i, offset += taskSize) {
            TaskData<Section>& task = tasks[i];
            task.section = &section;
            task.subrange = VertexSubrange{section.range, offset, std::min(taskSize, size - offset)};
            MThreadPool::createTask(&runTask<Section>, &task, root);
        }
        MThreadPool::executeAndJoin(root);
    }

    template <typename Section> static MThreadRetVal runTask(void* taskData) {
        auto& task = *static_cast<TaskData<Section>*>(taskData);
        (*task.section->taskFunc)(task.subrange, *task.section->data);
        return nullptr;
    }
};
