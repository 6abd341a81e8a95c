#pragma once
// Inside the chain formatter: the state of one formatting call, the bounded walk over a frame's
// line records, the reuse and transfer of records between frames, and the text-line caches that
// follow them.

#include <cstdint>
#include <vector>

#include "vxk/format.h"
#include "vxk/memory.h"

namespace vxk_chain {

// A text change as the formatter applies it; offsets of the text after the change.
struct TMD {
    int32_t idx;
    int32_t osize;
    int32_t nsize;
    uint32_t chgflags;
};

// Busy mouse form of a call.
struct CMS {
    int16_t changed;
    uint32_t change_time;
    int16_t old;
};

// One entry of the changed-line table: a run of lines set again, or one reused line with its
// old box.
struct E_LNPOS {
    int16_t hard;
    CLR size;
    uint32_t nl;
};
struct LNPOS {
    std::vector<E_LNPOS> e;
    CLR add{};  // boxes of removed lines
};

// Line-record change flags beside the line flags.
constexpr uint32_t LF_TAKEN = 0x80000000;  // taken over from another frame, not placed here yet
constexpr uint8_t kLinesMarked = 0x80;     // LDS sstat
constexpr uint8_t kCarried = 0x3F;         // LDS sstat: change flags for the next frame
constexpr uint8_t kReformat = 0x20;        // FRH sstat
constexpr uint8_t kMirror = 0x06;          // FRH sstat
constexpr uint8_t kKeepSize = 0x40;        // FRH sstat: keep the formatting size
constexpr uint8_t kOverflow = 0x80;        // FTX sstat

// The state of one tfm_format call.
struct Run {
    LFPB* pp = nullptr;
    TMD tmd{};
    FCD* pfcd = nullptr;
    CCHFUNC critic = nullptr;
    void* par = nullptr;
    CMS cms{};
    bool collect = false;  // the frame being set collects a changed rectangle
    bool showed_nothing = false;  // its lines held no character before they were set again
    bool flow = false;     // its lines flow around a contour
    LNPOS lp;
    int32_t pulled = 0;    // the frame last pulled from
    int32_t lnum = 0;      // line number of the record at pp->loffset

    // Filled while the change is applied: the frames from the first one to the end of the chain,
    // the index from which on they all stand as their last setting left them (set, unmarked, not
    // waiting to be drawn again, their records moved with the text), and the result that setting
    // gave in the chain's last frame. Setting may then end at the first of them that starts in
    // the state its first line was set in.
    std::vector<int32_t> chain;
    size_t settled_from = 0;
    int32_t last_result = TFM_TEXTEND;
    bool may_stop = false;  // the caller wants the whole chain and no formatting block back
    bool moved = false;     // the frame being set handed records on or took some back
};

// A line record's header read from a formatted-lines object, bounded by the block.
struct Rec {
    uint32_t pos;
    LDSD d;
};
// All records of hlds; -22 when one is damaged (offset below 80 or past the block).
int32_t read_recs(int32_t hlds, std::vector<Rec>* recs, LDS* plds = nullptr);
// The record at pos: 0, 1 when pos is the block's end, -22 when damaged.
int32_t rec_at(int32_t hlds, uint32_t pos, LDSD* d);
inline uint32_t lds_size(int32_t hlds)
{
    uint32_t n = 0;
    return emm_size(hlds, &n) < 0 ? 0 : n;
}
// The line box with what glyphs and shadows cover, where computed.
CLR l_oversize(const LDSD& d);
void add_box(CLR* u, const CLR& c, bool* any);

// Frame helpers.
// 0 with *phlds 0 when none; *pftx (may be null) the frame's text-frame data.
int32_t frame_lds(int32_t hfrh, int32_t* phlds, LDS* plds, FTX* pftx = nullptr);
bool lds_unset(const LDS& l);

// Line reuse and transfer.
int32_t prepare_text(Run& run, int32_t hfirst, int32_t* phstart);
int32_t adj_lds_toff(int32_t hlds, int32_t foffset);
int32_t format_line(Run& run);
// Hands the records behind loffset to the next frame; drop: deletes them.
int32_t push_lines(Run& run, bool drop);
// Takes the first record of a later frame when none is left at loffset; TFM_ENOROOM when it would
// be kept but does not fit (it stays where it is).
int32_t pull_line(Run& run);
int32_t get_prv_ln_base(const LFPB* pp, int32_t* pbase);
int32_t update_sr(LFPB* pp);

// Per-line cache operations over every text-line cache of a frame.
int32_t ins_ecache(int32_t hfrh, uint32_t lnum);
int32_t del_cache(int32_t hfrh, uint32_t lnum);
// Moves line slnum of hsrc's caches to line dlnum of hdst's (empty where hsrc has none).
int32_t move_cache(int32_t hdst, uint32_t dlnum, int32_t hsrc, uint32_t slnum);
// Drops every text-line cache of a frame.
int32_t drop_text_caches(int32_t hfrh);

}  // namespace vxk_chain
