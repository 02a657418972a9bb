// The progress window as plug-ins drive it: one holder at a time, a range mapped onto the program's
// progress reports, and the end reported when the window is given back.
#include <host/values/Progress.h>
#include <maya/MProgressWindow.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ProgressWindow, ReportsTheRangeAndEndsWhenGivenBack) {
    std::vector<host::ProgressEvent> heard;
    host::setProgressListener([&heard](const host::ProgressEvent& event) { heard.push_back(event); }, 0.0);
    ASSERT_TRUE(MProgressWindow::reserve());
    EXPECT_FALSE(MProgressWindow::reserve()) << "held already";
    EXPECT_FALSE(MProgressWindow::setProgressRange(10, 5));
    ASSERT_TRUE(MProgressWindow::setProgressRange(10, 30));
    MProgressWindow::setTitle("Velmora: transferring layers");
    MProgressWindow::setProgressStatus("arm");
    ASSERT_TRUE(MProgressWindow::startProgress());
    MProgressWindow::setProgress(20);
    MProgressWindow::advanceProgress(100); // clamped to the range's end
    EXPECT_EQ(MProgressWindow::progress(), 30);
    EXPECT_FALSE(MProgressWindow::isCancelled());
    MProgressWindow::endProgress();
    host::setProgressListener(host::ProgressListener());

    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0].title, "Velmora: transferring layers: arm");
    EXPECT_EQ(heard[0].total, 20u);
    EXPECT_EQ(heard[1].percent(), 50);
    EXPECT_EQ(heard[2].percent(), 100);
    EXPECT_FALSE(heard[2].finished);
    EXPECT_TRUE(heard[3].finished);
    EXPECT_TRUE(MProgressWindow::reserve()) << "given back";
    MProgressWindow::endProgress();
}
