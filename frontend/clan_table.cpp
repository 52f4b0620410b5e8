/*
 * Holds the fixed starting figures of the clans, one row per clan, and looks them up by clan
 * number. A number outside the table gets the row of kOwnClan, so callers always receive a valid
 * reference.
 */
#include "frontend/clan_table.h"

// The factors are single-precision on purpose: 10 x 1.3f is 12.99... and
// registers as 12.
#define CLAN(sp, op, funds, buy, aff, mor) {sp, op, kClanMorale, funds, buy##f, aff##f, mor##f, {}, {}}

// A row's place is its clan number, so reordering rows changes which clan gets which figures. The
// macro pastes an f onto the last three arguments, so they need a decimal point: 1.0 becomes 1.0f,
// while 1 would not compile.
const ClanRecord ClanTable[kClanRows] = {
    CLAN(240, 240, 200, 1.1, 1.0, 1.0), CLAN(200, 180, 420, 1.0, 0.6, 2.0), CLAN(280, 220, 120, 1.1, 1.2, 1.2),
    CLAN(180, 280, 220, 1.2, 0.8, 1.4), CLAN(270, 270, 100, 1.3, 1.0, 1.3), CLAN(230, 230, 180, 1.2, 1.2, 1.2),
    CLAN(170, 320, 170, 1.3, 1.0, 1.2), CLAN(310, 160, 220, 1.2, 0.7, 0.8), CLAN(240, 260, 220, 1.2, 1.0, 1.0),
    CLAN(260, 270, 260, 1.2, 0.8, 1.0), CLAN(260, 280, 100, 1.1, 0.6, 1.4), CLAN(260, 260, 240, 1.3, 1.0, 1.0),
    CLAN(270, 250, 180, 1.2, 1.3, 1.4), CLAN(260, 260, 130, 1.1, 1.1, 1.3), CLAN(260, 260, 190, 1.3, 1.1, 1.1),
    CLAN(240, 240, 210, 1.0, 1.0, 0.9), CLAN(220, 280, 130, 1.2, 0.7, 1.1), CLAN(240, 240, 330, 1.0, 1.1, 0.8),
    CLAN(280, 255, 180, 1.3, 1.1, 1.1), CLAN(190, 310, 110, 1.3, 0.9, 1.2), CLAN(255, 270, 220, 1.2, 0.9, 0.8),
    CLAN(280, 220, 160, 1.1, 0.8, 1.2), CLAN(240, 240, 180, 1.2, 1.2, 1.2), CLAN(250, 260, 220, 1.2, 1.0, 1.0),
    CLAN(265, 265, 120, 1.2, 0.8, 1.3), CLAN(285, 190, 360, 1.0, 1.1, 0.7), CLAN(255, 255, 200, 1.2, 1.0, 1.0),
    CLAN(220, 230, 310, 1.0, 0.8, 1.1), CLAN(250, 250, 200, 1.1, 1.0, 1.0),
};
#undef CLAN

const ClanRecord& GetClanRecord(uint32_t clan) { return ClanTable[clan < kClanRows ? clan : kOwnClan]; }
