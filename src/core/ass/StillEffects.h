// Effects that move during an event, turned into their fully shown state: a script's events
// are drawn as the still picture a viewer reads.
#pragma once

#include <string>
#include <string_view>

// The event text with every moving override code of its {...} blocks replaced by where it ends:
// \fad and \fade go (the event is drawn fully shown), \move(x1,y1,x2,y2[,t1,t2]) becomes
// \pos(x2,y2), \t([t1,t2,][accel,]codes) becomes its codes (their final state), and the karaoke
// codes \k, \K, \kf, \ko and \kt go (every syllable shown as sung). Text outside the blocks and
// every other code stay as written.
std::string StillEventText(std::string_view text);
