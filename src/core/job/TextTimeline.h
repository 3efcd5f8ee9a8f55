// A text's plan as a timeline: each planned picture an item, drawn by our renderer in the look
// a writer asks for.
#pragma once

#include <vector>

#include "core/job/JobPlan.h"
#include "core/sup/SupWriter.h"
#include "core/timeline/Timeline.h"

// One window of a planned picture: where it lies on the frame and the entries' texts in it.
struct TSupPart {
  TDisplayRect place;
  std::vector<TPlannedBlock> blocks; // each drawn alone and put at its place in the part
};
// The windows of a planned picture: one around everything, or, when its entries lie apart (one
// group above the other with clear lines between them), two: the groups either side of the
// widest gap.
std::vector<TSupPart> SupPartsOf(const TPlannedEntry &entry);

// A part drawn in the look: Format_Indexed8 of palette ids (SmoothShades() ids for Smooth,
// 0 background, 1 text, 2 ring, 3 outline for FourColours).
QImage DrawSupPart(const TSupPart &part, TSupLook look);
// Whether the entry is drawn with a shadow or a box, which the fixed shades of the anti-aliased
// look cannot show: such a picture is drawn in full colour (DrawSmoothLookedPart).
bool HasShadowOrBox(const TPlannedEntry &entry);
// A part drawn anti-aliased in full colour (QImage::Format_RGBA8888, not premultiplied): each
// block's boxes, then its shadow (the outline's coverage moved down and right by the offset, in
// the shadow colour), then its text, ring and outline, each laid over what is under it.
QImage DrawSmoothLookedPart(const TSupPart &part, const TSmoothInks &inks);

class TTextTimeline : public TTimeline {
public:
  // Track `track` of the plan, which must outlive the timeline; inks colour the anti-aliased
  // pictures that have a shadow or a box.
  TTextTimeline(const TJobPlan &plan, std::size_t track, const TSmoothInks &inks);

  std::size_t SizeHint() const override { return m_items.size(); }
  const std::vector<TTimelineItem> *KnownItems() const override { return &m_items; }
  std::unique_ptr<const TItemDrawing> DrawingOf(std::size_t index) const override;
  std::optional<std::pair<TTimelineItem, std::unique_ptr<const TItemDrawing>>> Next() override;
  void Rewind() override { m_next = 0; }
  std::size_t ItemsPerHandOver() const override { return 4; }

private:
  const std::vector<TPlannedEntry> &m_entries;
  const TSmoothInks &m_inks;
  std::vector<TTimelineItem> m_items;
  std::size_t m_next = 0;
};
