#include "toolkit/gl_flat_fill.hpp"

#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const ImVec2 kWhite(0.125f, 0.0078125f);

void flat_program(const ImDrawList*, const ImDrawCmd*) {}

// Draw lists from a spelling of their commands: 'f' a flat command (every vertex on the white
// texel), 't' a textured one (one vertex elsewhere), '0' an empty one; '|' starts the next list.
struct Lists {
  ImDrawListSharedData shared;
  std::vector<std::unique_ptr<ImDrawList>> lists;
  std::vector<ImDrawList*> pointers;
  ImDrawData data;

  explicit Lists(const std::string& spelling) {
    lists.push_back(std::make_unique<ImDrawList>(&shared));
    for (char c : spelling) {
      if (c == '|') {
        lists.push_back(std::make_unique<ImDrawList>(&shared));
        continue;
      }
      ImDrawList& l = *lists.back();
      ImDrawCmd cmd;
      cmd.VtxOffset = 0;
      cmd.IdxOffset = static_cast<unsigned>(l.IdxBuffer.Size);
      cmd.ElemCount = c == '0' ? 0 : 3;
      for (unsigned k = 0; k < cmd.ElemCount; ++k) {
        ImDrawVert v{};
        v.uv = (c == 't' && k == 2) ? ImVec2(0.5f, 0.5f) : kWhite;
        l.IdxBuffer.push_back(static_cast<ImDrawIdx>(l.VtxBuffer.Size));
        l.VtxBuffer.push_back(v);
      }
      l.CmdBuffer.push_back(cmd);
    }
    for (auto& l : lists) pointers.push_back(l.get());
    data.Valid = true;
    data.CmdLists = pointers.data();
    data.CmdListsCount = static_cast<int>(pointers.size());
  }

  // The commands as the renderer meets them: 'F' into the flat program, 'R' back to its own,
  // 'd' a draw of three elements, '0' an empty one.
  std::string seen() const {
    std::string out;
    for (std::size_t i = 0; i < lists.size(); ++i) {
      if (i) out += '|';
      for (const ImDrawCmd& c : lists[i]->CmdBuffer) {
        if (c.UserCallback == ImDrawCallback_ResetRenderState) out += 'R';
        else if (c.UserCallback == flat_program) out += 'F';
        else out += c.ElemCount ? 'd' : '0';
      }
    }
    return out;
  }
};

TEST(FlatFill, RunsOfFlatCommandsGoToTheFlatProgramAndBack) {
  struct Case {
    const char* spelling;
    const char* seen;
    int flat;
  };
  const Case cases[] = {
      {"ttt", "ddd", 0},
      {"fff", "Fddd", 3},
      {"ftf", "FdRdFd", 2},
      {"tff", "dFdd", 2},
      // The renderer's state carries across lists: a list that starts as the last one ended
      // needs no switch of its own.
      {"tf|ft", "dFd|dRd", 2},
      {"f|t|f", "Fd|Rd|Fd", 2},
      // Empty commands change nothing.
      {"f0f", "Fd0d", 2},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spelling);
    Lists lists(c.spelling);
    EXPECT_EQ(tk::mark_flat_fills(&lists.data, kWhite, flat_program, nullptr), c.flat);
    EXPECT_EQ(lists.seen(), c.seen);
  }
}

TEST(FlatFill, EveryDrawKeepsItsElementsAndClip) {
  Lists lists("ftf|tf");
  std::vector<std::pair<unsigned, unsigned>> before;
  for (const ImDrawList* l : lists.pointers)
    for (const ImDrawCmd& c : l->CmdBuffer) before.emplace_back(c.IdxOffset, c.ElemCount);
  tk::mark_flat_fills(&lists.data, kWhite, flat_program, nullptr);
  std::vector<std::pair<unsigned, unsigned>> after;
  for (const ImDrawList* l : lists.pointers)
    for (const ImDrawCmd& c : l->CmdBuffer)
      if (!c.UserCallback) after.emplace_back(c.IdxOffset, c.ElemCount);
  EXPECT_EQ(after, before);
}

}  // namespace
