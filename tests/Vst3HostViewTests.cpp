// The shipped VST3 bundle's editor view as a careless host drives it: content
// scale factors that are no number or that no screen uses, sizes that span
// the whole int32 range or reach tens of thousands of pixels, and size
// checks placed at the edge of the int32 range. Each case runs on a view that
// is not attached to a window, and, where a display is available, on one
// attached to a real X11 window, once with a plain frame and once with a frame
// that offers the host's run loop. It checks what a host would notice: it
// survives, the documented result, the sizes the host gets back (from
// getSize, checkSizeConstraint and the plug-in's resize requests) stay within
// what the editor can be, and afterwards the instance still plays and the
// view can be removed and released.
//
// The attached cases use the display named in GORVANDA_TEST_DISPLAY (the
// test scripts start an X server of their own for these tests only: every
// other test runs headless) or else in DISPLAY, and are skipped, naming why,
// when there is none.

#include "HostBoundarySupport.h"
#include "RawVst3View.h"
#include "RowName.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace HostBoundarySupport;
using HostBoundarySupport::inf;
using HostBoundarySupport::nan; // rather than the C library's nan()
using RawVst3::FrameKind;
using RawVst3::HostWindow;
using RawVst3::View;
using Steinberg::kInvalidArgument;
using Steinberg::kResultTrue;
using Steinberg::tresult;
using Steinberg::ViewRect;

constexpr auto int32Min = std::numeric_limits<Steinberg::int32>::min();
constexpr auto int32Max = std::numeric_limits<Steinberg::int32>::max();

// The editor's design size, and the range it can be resized in: 75 % to
// 200 % of it, at its fixed proportions.
constexpr int designWidth = 980, designHeight = 680;
constexpr int largestWidth = 2 * designWidth, largestHeight = 2 * designHeight;

// The content scale factors the view takes; outside them it refuses.
constexpr float smallestScale = 0.25f, largestScale = 5.0f;

// Time for the plug-in to repaint after a call. A correct build passes
// whatever it is; it only has to be long enough for a fault in painting to
// show.
constexpr std::chrono::milliseconds settleTime { 300 };

std::string describe (const ViewRect& r)
{
    std::ostringstream text;
    text << "{ " << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << " }";
    return text.str();
}

// What the editor can be in the host's pixels at a content scale: from
// nothing (a host may shrink it to 0 x 0) up to its largest size.
::testing::AssertionResult fitsTheEditor (const ViewRect& r, float scale)
{
    const auto width = (std::int64_t) r.right - r.left;
    const auto height = (std::int64_t) r.bottom - r.top;
    const auto widest = (std::int64_t) std::ceil ((double) largestWidth * scale);
    const auto highest = (std::int64_t) std::ceil ((double) largestHeight * scale);

    if (width < 0 || height < 0 || width > widest || height > highest)
        return ::testing::AssertionFailure() << describe (r) << " is " << width << " x " << height
                                             << ", beyond 0 x 0 to " << widest << " x " << highest << " at scale " << scale;

    return ::testing::AssertionSuccess();
}

//==============================================================================
// One host call and what it must give.
struct Step
{
    enum class Call { contentScale, onSize, checkSizeConstraint };

    Call call;
    float factor;
    ViewRect rect;
    tresult expected;
    ViewRect answer; // what checkSizeConstraint leaves in the rectangle
    std::chrono::milliseconds work = settleTime; // for the plug-in to handle what follows from the call
};

Step scaleBy (float factor, tresult expected = kResultTrue) { return { Step::Call::contentScale, factor, {}, expected, {} }; }
Step sizeTo (ViewRect rect) { return { Step::Call::onSize, 1.0f, rect, kResultTrue, {} }; }
Step sizeAtOnceTo (ViewRect rect) { return { Step::Call::onSize, 1.0f, rect, kResultTrue, {}, std::chrono::milliseconds (0) }; }
Step sizeBrieflyTo (ViewRect rect) { return { Step::Call::onSize, 1.0f, rect, kResultTrue, {}, std::chrono::milliseconds (7) }; }
Step constrain (ViewRect rect, tresult expected, ViewRect answer) { return { Step::Call::checkSizeConstraint, 1.0f, rect, expected, answer }; }
Step constrainRefused (ViewRect rect) { return constrain (rect, kInvalidArgument, rect); }

ViewRect sized (Steinberg::int32 width, Steinberg::int32 height) { return { 0, 0, width, height }; }

struct ViewCase
{
    const char* name;
    std::vector<Step> steps;
    Steinberg::int32 width, height; // what getSize reports afterwards
};

// Numbers a careless host may send, each of which the framework met with
// overflowing arithmetic, or (without a run loop) a frozen window.
const ViewCase carelessCases[] = {
    // Content scales that are no number, or that no screen uses.
    { "ScaleNaN", { scaleBy ((float) nan, kInvalidArgument) }, designWidth, designHeight },
    { "ScalePlusInfinity", { scaleBy ((float) inf, kInvalidArgument) }, designWidth, designHeight },
    { "ScaleMinusInfinity", { scaleBy ((float) -inf, kInvalidArgument) }, designWidth, designHeight },
    { "ScaleTwoPointTwoMillion", { scaleBy (2.2e6f, kInvalidArgument) }, designWidth, designHeight },
    { "ScaleFloatMax", { scaleBy (std::numeric_limits<float>::max(), kInvalidArgument) }, designWidth, designHeight },
    { "ScaleThirty", { scaleBy (30.0f, kInvalidArgument) }, designWidth, designHeight },
    { "ScaleThirtyThenTheSizeItWouldAskFor", { scaleBy (30.0f, kInvalidArgument), sizeTo (sized (29400, 20400)) }, largestWidth, largestHeight },
    { "ScaleJustAboveTheRange", { scaleBy (5.001f, kInvalidArgument) }, designWidth, designHeight },
    { "ScaleEightBeyondEveryScreen", { scaleBy (8.0f, kInvalidArgument) }, designWidth, designHeight },
    { "ScaleJustBelowTheRange", { scaleBy (0.249f, kInvalidArgument) }, designWidth, designHeight },
    { "ScaleZero", { scaleBy (0.0f, kInvalidArgument) }, designWidth, designHeight },
    { "ScaleMinusOne", { scaleBy (-1.0f, kInvalidArgument) }, designWidth, designHeight },
    { "ScaleDenormal", { scaleBy (std::numeric_limits<float>::denorm_min(), kInvalidArgument) }, designWidth, designHeight },
    { "ScaleOneThousandthThenZeroSize", { scaleBy (1.0e-3f, kInvalidArgument), sizeTo (sized (0, 0)) }, 0, 0 },
    { "ScaleOneThousandthThenNegativeSize", { scaleBy (1.0e-3f, kInvalidArgument), sizeTo (sized (-1, -1)) }, 0, 0 },
    { "ScaleOneThousandthThenZeroSizeTwice", { scaleBy (1.0e-3f, kInvalidArgument), sizeTo (sized (0, 0)), sizeTo (sized (0, 0)) }, 0, 0 },
    { "ScaleOneMillionthThenZeroSize", { scaleBy (1.0e-6f, kInvalidArgument), sizeTo (sized (0, 0)) }, 0, 0 },
    { "ScaleRefusedAfterAnAcceptedOne", { scaleBy (2.0f), scaleBy ((float) nan, kInvalidArgument) }, 1960, 1360 },

    // Sizes beyond the editor's largest: it stays at its largest.
    { "Size23170Square", { sizeTo (sized (23170, 23170)) }, largestWidth, largestHeight },
    { "Size40000Square", { sizeTo (sized (40000, 40000)) }, largestWidth, largestHeight },
    { "WidthTwoToThe29", { sizeTo (sized (1 << 29, designHeight)) }, largestWidth, designHeight },
    { "HeightTwoToThe29", { sizeTo (sized (designWidth, 1 << 29)) }, designWidth, largestHeight },
    { "SizeInt32Max", { sizeTo (sized (int32Max, int32Max)) }, largestWidth, largestHeight },
    { "SizeBeyondTheLargestAtScaleTwo", { scaleBy (2.0f), sizeTo (sized (20000, 20000)) }, 2 * largestWidth, 2 * largestHeight },

    // Rectangles whose extent overflows int32.
    { "SizeSpanningTheWholeInt32Range", { sizeTo ({ int32Min, int32Min, int32Max, int32Max }) }, largestWidth, largestHeight },
    { "SizeReversedAcrossTheWholeInt32Range", { sizeTo ({ int32Max, int32Max, int32Min, int32Min }) }, 0, 0 },
    // Nothing, soon after the widest: the window is still as it was when a
    // repaint comes due, and painting scaled the view from nothing onto it.
    { "SizeOfNothingSoonAfterTheWidest",
      { sizeBrieflyTo (sized (1 << 29, 680)), sizeAtOnceTo ({ -1, -1, -1, -1 }), sizeAtOnceTo ({ -1, -1, -1, -1 }),
        sizeAtOnceTo ({ -1, -1, -1, -1 }), sizeAtOnceTo ({ -1, -1, -1, -1 }), sizeTo ({ -1, -1, -1, -1 }) },
      0, 0 },
    { "SizeOfNothingSoonAfterTheLargest", { sizeBrieflyTo (sized (largestWidth, largestHeight)), sizeTo (sized (0, 0)) }, 0, 0 },
    { "SizeFromInt32Min", { sizeTo ({ int32Min, int32Min, 0, 0 }) }, largestWidth, largestHeight },

    // Size checks whose extent overflows int32, or whose answer would end
    // past int32 from where the host placed it: there is no answer to give.
    { "ConstraintSpanningTheWholeInt32Range",
      { constrain ({ int32Min, int32Min, int32Max, int32Max }, kResultTrue, { int32Min, int32Min, int32Min + largestWidth, int32Min + largestHeight }) },
      designWidth, designHeight },
    { "ConstraintEndingAtInt32Max", { constrainRefused ({ int32Max - 10, int32Max - 10, int32Max, int32Max }) }, designWidth, designHeight },
    { "ConstraintEmptyAtInt32Max", { constrainRefused ({ int32Max, int32Max, int32Max, int32Max }) }, designWidth, designHeight },
    { "ConstraintReversedAcrossTheWholeInt32Range", { constrainRefused ({ int32Max, int32Max, int32Min, int32Min }) }, designWidth, designHeight },
};

// Where what is taken ends: the edges of the scales, and odd numbers that
// were always survived, answered as before.
const ViewCase edgeCases[] = {
    { "ScaleAtTheBottomOfTheRange", { scaleBy (smallestScale) }, 245, 170 },
    { "ScaleAtTheTopOfTheRange", { scaleBy (largestScale) }, 4900, 3400 },
    { "ScaleAtTheBottomOfTheRangeThenZeroSizeTwice", { scaleBy (smallestScale), sizeTo (sized (0, 0)), sizeTo (sized (0, 0)) }, 0, 0 },
    { "SizeEndingAtInt32Max", { sizeTo ({ int32Max - 1000, int32Max - 700, int32Max, int32Max }) }, 1000, 700 },
    { "SizeNegative", { sizeTo (sized (-100, -100)) }, 0, 0 },
    { "SizeInt32Min", { sizeTo (sized (int32Min, int32Min)) }, 0, 0 },
    { "ConstraintToInt32Max", { constrain (sized (int32Max, int32Max), kResultTrue, sized (largestWidth, largestHeight)) }, designWidth, designHeight },
    { "ConstraintWithRoomBeforeInt32Max",
      { constrain ({ int32Max - 2000, int32Max - 2000, int32Max, int32Max }, kResultTrue,
                   { int32Max - 2000, int32Max - 2000, int32Max - 40, int32Max - 640 }) },
      designWidth, designHeight },
    { "ConstraintToInt32MaxAtTheTopScale",
      { scaleBy (largestScale), constrain (sized (int32Max, int32Max), kResultTrue, sized (5 * largestWidth, 5 * largestHeight)) },
      5 * designWidth, 5 * designHeight },
};

// What a careful host does, answered as before.
const ViewCase ordinaryCases[] = {
    { "AsOpened", {}, designWidth, designHeight },
    { "ScaleOne", { scaleBy (1.0f) }, designWidth, designHeight },
    { "ScaleOnePointTwoFive", { scaleBy (1.25f) }, 1225, 850 },
    { "ScaleOnePointFive", { scaleBy (1.5f) }, 1470, 1020 },
    { "ScaleTwo", { scaleBy (2.0f) }, 1960, 1360 },
    { "ScaleOnePointFiveAndBack", { scaleBy (1.5f), scaleBy (1.0f) }, designWidth, designHeight },
    { "SizeInsideTheRange", { sizeTo (sized (1470, 1020)) }, 1470, 1020 },
    { "SizeSmallest", { sizeTo (sized (735, 510)) }, 735, 510 },
    { "SizeLargest", { sizeTo (sized (largestWidth, largestHeight)) }, largestWidth, largestHeight },
    { "SizeZero", { sizeTo (sized (0, 0)) }, 0, 0 },
    { "SizeAtAnOffset", { sizeTo ({ 100, 50, 1100, 744 }) }, 1000, 694 },
    { "SizeLargestAtScaleOnePointFive", { scaleBy (1.5f), sizeTo (sized (2940, 2040)) }, 2940, 2040 },
    { "ConstraintOfASquare", { constrain (sized (1000, 1000), kResultTrue, sized (1000, 694)) }, designWidth, designHeight },
    { "ConstraintOfAWideRectangle", { constrain (sized (1600, 700), kResultTrue, sized (1009, 700)) }, designWidth, designHeight },
    { "ConstraintOfNothing", { constrain (sized (0, 0), kResultTrue, sized (735, 511)) }, designWidth, designHeight },
    { "ConstraintAtAnOffset", { constrain ({ 100, 50, 1100, 1050 }, kResultTrue, { 100, 50, 1100, 744 }) }, designWidth, designHeight },
    { "ConstraintAtScaleOnePointFive",
      { scaleBy (1.5f), constrain (sized (1000, 1000), kResultTrue, sized (1103, 766)) }, 1470, 1020 },
    { "ConstraintThenSize", { constrain (sized (1200, 1200), kResultTrue, sized (1200, 833)), sizeTo (sized (1200, 833)) }, 1200, 833 },
};

//==============================================================================
enum class Mode { unattached, attachedPlainFrame, attachedRunLoopFrame };

const char* nameOf (Mode mode)
{
    switch (mode)
    {
        case Mode::unattached:           return "Unattached";
        case Mode::attachedPlainFrame:   return "AttachedPlainFrame";
        case Mode::attachedRunLoopFrame: return "AttachedRunLoopFrame";
    }

    return "";
}

struct ViewRow
{
    std::string name;
    ViewCase viewCase;
    Mode mode;
};

void PrintTo (const ViewRow& row, std::ostream* out) { *out << row.name; }

template <size_t numCases>
std::vector<ViewRow> inEveryMode (const ViewCase (&cases)[numCases])
{
    std::vector<ViewRow> rows;

    for (const auto mode : { Mode::unattached, Mode::attachedPlainFrame, Mode::attachedRunLoopFrame })
        for (const auto& c : cases)
            rows.push_back ({ std::string (nameOf (mode)) + "_" + c.name, c, mode });

    return rows;
}

//==============================================================================
// The display for the attached cases. It must be in DISPLAY before the
// plug-in's framework first starts in this process, which reads it once.
std::optional<std::string> whyNoDisplay()
{
    const auto name = HostWindow::testDisplayName();
    const auto* current = std::getenv ("DISPLAY");

    if (auto* loaded = dlopen (GORVANDA_VST3_BINARY, RTLD_NOW | RTLD_NOLOAD))
    {
        dlclose (loaded);

        if (! name.empty() && (current == nullptr || name != current))
            return "the plug-in already started in this process without the display \"" + name
                   + "\"; run this test on its own, as ctest does";
    }

    return HostWindow::prepareTestDisplay();
}

class EditorView : public HostBoundaryTable<ViewRow>
{
protected:
    void SetUp() override
    {
        if (isAttached())
        {
            const auto reason = whyNoDisplay();

            if (reason.has_value())
                GTEST_SKIP() << "attached cases need a display: " << *reason;
        }

        HostBoundaryTable::SetUp();

        if (plugin == nullptr)
            return;

        view = std::make_unique<View> (*plugin, GetParam().mode == Mode::attachedRunLoopFrame ? FrameKind::runLoop : FrameKind::plain);
        EXPECT_EQ (view->canResize(), kResultTrue);

        if (isAttached())
        {
            ASSERT_EQ (view->isPlatformTypeSupported (Steinberg::kPlatformTypeX11EmbedWindowID), kResultTrue);
            window = std::make_unique<HostWindow> (designWidth, designHeight);
            ASSERT_EQ (view->attachedTo (*window), kResultTrue);
            isShown = true;
            letThePluginWork();
        }
    }

    void TearDown() override
    {
        if (isShown)
            view->removed();

        view.reset();
        window.reset();
        HostBoundaryTable::TearDown();
    }

    bool isAttached() const { return GetParam().mode != Mode::unattached; }

    void letThePluginWork (std::chrono::milliseconds time = settleTime)
    {
        if (isAttached())
        {
            view->runEventLoop (time);
            window->sync();
        }
    }

    void perform (const Step& step)
    {
        const auto requestsBefore = view->resizeRequests().size();

        switch (step.call)
        {
            case Step::Call::contentScale:
                EXPECT_EQ (view->setContentScaleFactor (step.factor), step.expected) << "scale " << step.factor;

                if (step.expected == kResultTrue)
                    scale = step.factor;

                break;

            case Step::Call::onSize:
                EXPECT_EQ (view->onSize (step.rect), step.expected) << "onSize " << describe (step.rect);
                break;

            case Step::Call::checkSizeConstraint:
            {
                auto rect = step.rect;
                EXPECT_EQ (view->checkSizeConstraint (rect), step.expected) << "checkSizeConstraint " << describe (step.rect);
                EXPECT_EQ (describe (rect), describe (step.answer)) << "checkSizeConstraint " << describe (step.rect);

                if (step.expected == kResultTrue)
                {
                    EXPECT_TRUE (fitsTheEditor (rect, scale)) << "checkSizeConstraint's answer";
                }

                break;
            }
        }

        if (step.work.count() == 0)
            return;

        letThePluginWork (step.work);

        const auto requests = view->resizeRequests();

        for (auto i = requestsBefore; i < requests.size(); ++i)
            EXPECT_TRUE (fitsTheEditor (requests[i], scale)) << "the plug-in asked its frame for it";

        ViewRect size { -1, -1, -1, -1 };
        EXPECT_EQ (view->getSize (size), kResultTrue);
        EXPECT_TRUE (fitsTheEditor (size, scale)) << "getSize";
    }

    // Performs the row's calls, then checks the size it ends at, that the
    // instance plays, and that the view is removed and released cleanly.
    void runTheCase();

    // An X11 window is at least a pixel each way. Once attached, a view sized
    // to nothing reports 0 or, when the window's own size has come back to it
    // by then, 1 in that direction.
    ViewRect shownAs (ViewRect expected, const ViewRect& reported) const
    {
        if (isAttached() && expected.right == 0 && reported.right == 1)
            expected.right = 1;

        if (isAttached() && expected.bottom == 0 && reported.bottom == 1)
            expected.bottom = 1;

        return expected;
    }

    // The content scale last taken.
    float scale = 1.0f;

    std::unique_ptr<HostWindow> window;
    std::unique_ptr<View> view;
    bool isShown = false;
};

class CarelessHostView : public EditorView
{
};

class CarefulHostView : public EditorView
{
};

void EditorView::runTheCase()
{
    const auto& viewCase = GetParam().viewCase;
    const auto runLoop = GetParam().mode == Mode::attachedRunLoopFrame;

    if (runLoop)
    {
        EXPECT_GT (view->registeredDescriptors(), 0) << "the framework left the host's run loop unused";
    }

    for (const auto& step : viewCase.steps)
        perform (step);

    ViewRect size { -1, -1, -1, -1 };
    EXPECT_EQ (view->getSize (size), kResultTrue);
    EXPECT_EQ (describe (size), describe (shownAs (sized (viewCase.width, viewCase.height), size))) << "getSize";

    startPlaying (*plugin, 48000.0);
    EXPECT_GT (playNote (*plugin, 20), 0.001f) << "the instance no longer plays";

    if (isShown)
    {
        isShown = false;
        EXPECT_EQ (view->removed(), kResultTrue);

        if (runLoop)
        {
            EXPECT_EQ (view->registeredDescriptors(), 0) << "the framework still waits on the host's run loop";
        }
    }

    view->release();
    EXPECT_GT (playNote (*plugin, 20), 0.001f) << "the instance no longer plays without its view";
}
} // namespace

TEST_P (CarelessHostView, IsSurvivedWithTheDocumentedResultAndSizesTheEditorCanBe)
{
    runTheCase();
}

TEST_P (CarefulHostView, GetsTheSizesAndResultsItAlwaysGot)
{
    runTheCase();
}

INSTANTIATE_TEST_SUITE_P (Faults, CarelessHostView, ::testing::ValuesIn (inEveryMode (carelessCases)), rowName<ViewRow>);
INSTANTIATE_TEST_SUITE_P (Edges, CarelessHostView, ::testing::ValuesIn (inEveryMode (edgeCases)), rowName<ViewRow>);
INSTANTIATE_TEST_SUITE_P (Views, CarefulHostView, ::testing::ValuesIn (inEveryMode (ordinaryCases)), rowName<ViewRow>);
