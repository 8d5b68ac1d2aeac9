// Which steps of each converter switch the target's triggers off and which switch them on again,
// as read from what the steps send.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "converters/definition.h"
#include "converters/trigger_steps.h"

namespace bm::converters {
namespace {

struct Expected {
  std::set<std::string> off, on;
};

TEST(TriggerSteps, EachConverterNamesTheStepsThatSwitchTheTargetsTriggers) {
  const std::map<std::string, Expected> expected = {
      {"GZ", {{"btnGZ"}, {"btnTR"}}},
      {"GZ80", {{"btnGZ"}, {"btnTR"}}},
      {"RC", {{"btnTR_Close"}, {"btnTR_Open"}}},
      {"QC", {{"btnTR_Close"}, {"btnTR_Open"}}},
      {"GMS", {{"btnTR_Close"}, {"btnTR_Open"}}},
      {"YH", {{"btnTR_Close"}, {"btnTR_Open"}}},
      {"LJ", {{"btnTR_Close"}, {"btnTR_Open"}}},
      // Step five of GY switches them off before its updates and leaves them so.
      {"GY", {{"btnTR_Close", "btnEnd"}, {"btnTR_Open"}}},
      // The clearing of the big-customer target ends by switching them off again.
      {"QIM", {{"btnTRClose", "btnDesDBInit"}, {"btnTROpen"}}},
      {"QIM2", {{"btnTRClose"}, {"btnTROpen"}}},
  };
  for (const auto* def : all_converters()) {
    SCOPED_TRACE(def->code);
    auto it = expected.find(def->code);
    ASSERT_NE(it, expected.end()) << "a converter this test does not know";
    TriggerSteps t = trigger_steps(*def);
    EXPECT_EQ(t.off, it->second.off);
    EXPECT_EQ(t.on, it->second.on);
    // The box names the button as the window shows it.
    std::string caption;
    for (const auto& b : def->window.buttons)
      if (it->second.on.count(b.name)) caption = b.caption;
    EXPECT_FALSE(caption.empty());
    EXPECT_EQ(t.on_caption, caption);
  }
}

// A converter whose steps send no trigger switch has no button to name.
TEST(TriggerSteps, AConverterWithoutSwitchesHasNone) {
  ConverterDefinition d;
  d.window.buttons = {{"btnStart", "第一步"}};
  d.steps["btnStart"] = {exec_show("q", "DELETE FROM BAS_BOOKINFO"), message("目标库初始化完成！")};
  TriggerSteps t = trigger_steps(d);
  EXPECT_TRUE(t.off.empty());
  EXPECT_TRUE(t.on.empty());
  EXPECT_TRUE(t.on_caption.empty());
}

}  // namespace
}  // namespace bm::converters
