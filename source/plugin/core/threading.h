// First-generation parallel runner: splits a VertexRange into up to 16 consecutive slices, gives each
// task its own copy of its slice as a VertexRange, and runs the tasks on the host's thread pool.
// Used where a task wants a VertexRange of its own (vertex colouring, vertex associations).
//
//   ParallelVertexRange::run(taskFunc, range, data)
//     taskFunc: callable as taskFunc(unsigned int startPosition, const VertexRange& slice, T& data);
//               startPosition is the position of the slice's first member within range.
//     range:    the vertices to visit; not modified.
//     data:     shared by every task; tasks may only write state partitioned by vertex.
//   Returns when every task has finished. Tasks must not throw.
#pragma once

#include "core/taskSlicing.h"
#include "core/vertexrange.h"

#include <maya/MThreadPool.h>

#include <algorithm>
#include <array>

class ParallelVertexRange {
public:
    static constexpr unsigned int NUM_TASKS = 16;
    static constexpr unsigned int MIN_VERTICES_PER_TASK = 1;

    // Slice length: max(ceil(size / NUM_TASKS), MIN_VERTICES_PER_TASK).
    static unsigned int calcTaskVertexCount(const VertexRange& range) {
        return ::calcTaskVertexCount<NUM_TASKS, MIN_VERTICES_PER_TASK>(range);
    }

    template <typename T, typename TaskFunc>
    static void run(TaskFunc taskFunc, const VertexRange& range, T& data) {
        const unsigned int taskSize = calcTaskVertexCount(range);
        if (range.size() <= taskSize) {
            taskFunc(0u, range, data);
            return;
        }
        SectionData<T, TaskFunc> section{&data, &taskFunc, range};
        MThreadPool::newParallelRegion(&runSection<T, TaskFunc>, &section);
    }

private:
    template <typename T, typename TaskFunc> struct SectionData {
        T* data;
        TaskFunc* taskFunc;
        // The runner's own copy: its sorted cache is rebuilt for slicing without touching the caller's.
        VertexRange range;
    };

    template <typename Section> struct TaskData {
        Section* section = nullptr;
        VertexRange range;
        unsigned int start = 0;
    };

    template <typename T, typename TaskFunc>
    static void runSection(void* sectionData, MThreadRootTask* root) {
        using Section = SectionData<T, TaskFunc>;
        auto& section = *static_cast<Section*>(sectionData);
        section.range.rebuildSortedCache();

        std::array<TaskData<Section>, NUM_TASKS> tasks;
        const unsigned int taskSize = calcTaskVertexCount(section.range);
        const unsigned int size = section.range.size();
        for (unsigned int i = 0; i < NUM_TASKS && i * taskSize < size; ++i) {
            TaskData<Section>& task = tasks[i];
            task.section = &section;
            task.start = i * taskSize;
            task.range.setTosubsetOf(section.range, task.start, task.start + taskSize);
            MThreadPool::createTask(&runTask<Section>, &task, root);
        }
        MThreadPool::executeAndJoin(root);
    }

    template <typename Section> static MThreadRetVal runTask(void* taskData) {
        auto& task = *static_cast<TaskData<Section>*>(taskData);
        (*task.section->taskFunc)(task.start, task.range, *task.section->data);
        return nullptr;
    }
};
