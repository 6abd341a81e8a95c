// Spell check of the marked block or the whole chain: every word looked up in the spelling
// dictionary, unknown ones shown to the user to accept, correct or add; corrections are written
// back in batches of about 16 KB so that a long chain is not moved for every word.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mstart.h"
#include "tables.h"
#include "text.h"
#include "textres.h"
#include "vxk/alert.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/params.h"
#include "vxk/screen.h"
#include "vxk/spelling.h"

char word_buf[256] = "";

namespace {

constexpr size_t kBatch = 0x3FFF;
constexpr size_t kMaxLetters = 62;
int16_t spell_default = 3;  // the dialog's default button follows the user's last choice

bool passed_over(uint8_t c) { return c == 3 || c == 4 || c == 27; }

// Shows one status of the check.
void tell(int32_t r, const std::string& word)
{
    if (r == SPH_EUSER || r == SPH_ENOTABLE)
        fom_stat(r);
    else if (r == SPH_ECHAR || r == SPH_ELONG)
        dic_stat(r, 0, word.c_str());
    else if (r <= -200 && r >= -212)
        fom_alert(106);
    else if (r < 0)
        fom_stat(r);
}

// Replaces [from, to) of the text's stream by bytes.
int32_t write_back(int32_t htxt, int32_t from, int32_t to, const std::vector<uint8_t>& bytes)
{
    uint32_t base = 0;
    int32_t r = txt_info(htxt, nullptr, &base);
    const int32_t d = int32_t(bytes.size()) - (to - from);
    if (r < 0 || (d && (r = emm_indel(htxt, base + uint32_t(from), d, nullptr)) < 0))
        return r;
    return bytes.empty() ? 0 : emm_put(htxt, base + uint32_t(from), uint32_t(bytes.size()), bytes.data());
}

// The user's answer for an unknown word: 0 keep it as it is (word holds it, maybe corrected), 1
// stop after it.
int16_t ask(int32_t hdic, std::string* word)
{
    for (;;) {
        std::memset(word_buf, 0, sizeof word_buf);
        std::memcpy(word_buf, word->data(), word->size());
        OVR_TEXT ov{OVT_TEXT, 2, word_buf};
        void* ovr[] = {&ov, nullptr};
        int16_t exits[] = {3, 4, -1};
        FHPB pb = lt_form(IDD_SPELL, spell_default, 5, 2);
        pb.ovrlst = ovr;
        pb.exlst = exits;
        const int16_t form = usi_mcur();
        usi_mset(0);
        const int16_t a = pb.tree ? fom_fhand(&pb) : 0;
        usi_mset(form < 0 ? 0 : form);
        if (a != 3 && a != 4)
            return 1;
        spell_default = a;
        const std::string typed(word_buf, strnlen(word_buf, kMaxLetters));
        const bool changed = typed != *word;
        int16_t list[SPH_LISTLEN] = {};
        if (changed) {
            *word = typed;
            if (sph_wfind(hdic, word->c_str(), list) != SPH_ENOTFOUND)
                return 0;
            if (a == 3)
                continue;
        } else if (a == 3) {
            return 0;
        }
        const int32_t r = sph_wadd(hdic, word->c_str());
        if (r >= 0)
            return 0;
        fom_stat(r);
    }
}

}  // namespace

int32_t modt_spellchk(int32_t hdic, int32_t htxt, int32_t start, int32_t end, int32_t* change)
{
    *change = 0;
    if (!hdic)
        hdic = pmmpb->hsdic;
    if (!hdic) {
        fom_alert(111);
        return 0;
    }
    uint8_t tab[256];
    int32_t r = sph_dctab(hdic, tab, nullptr);
    std::vector<uint8_t> t;
    if (r >= 0) {
        const ltx::TextLock l(htxt);
        if ((r = l.status()) >= 0)
            t.assign(l.data(), l.data() + l.size());
    }
    if (r < 0)
        return fom_stat(r), 0;
    if (end < 0 || end > int32_t(t.size()))
        end = int32_t(t.size());
    const int16_t form = usi_mcur();
    usi_mset(24);
    bool replaced = false, stop = false;
    std::vector<uint8_t> out;
    out.reserve(4096);
    int32_t batch = start, pos = start;  // the batch's start and the end of what it stands for
    bool dirty = false;  // the batch holds a correction
    auto flush = [&]() {
        if (!dirty) {
            out.clear();
            batch = pos;
            return 0;
        }
        dirty = false;
        const int32_t e = write_back(htxt, batch, pos, out);
        if (e < 0)
            return e;
        const int32_t d = int32_t(out.size()) - (pos - batch);
        t.erase(t.begin() + batch, t.begin() + pos);
        t.insert(t.begin() + batch, out.begin(), out.end());
        *change += d;
        end += d;
        pos += d;
        batch = pos;
        out.clear();
        return 0;
    };
    while (r >= 0 && !stop && pos < end) {
        // The next word: marks inside it are passed over, anything else not a letter ends it.
        std::string word;
        int32_t at = pos, wstart = -1;
        while (at < end) {
            const uint8_t c = t[size_t(at)];
            const bool letter = sph_wordchar(tab, c);
            if (!letter && !passed_over(c) && wstart >= 0)
                break;
            if (letter) {
                if (word.size() == kMaxLetters) {
                    r = SPH_ELONG;
                    word += char(c);
                    break;
                }
                if (wstart < 0)
                    wstart = at;
                word += char(c);
                ++at;
                continue;
            }
            const int32_t n = c < 32 ? txt_fskip(&t[size_t(at)]) : 1;
            at += n > 0 ? n : 1;
        }
        if (r < 0) {
            tell(r, word);
            break;
        }
        at = std::min(at, end);
        std::string fixed = word;
        if (!word.empty()) {
            int16_t list[SPH_LISTLEN] = {};
            const int32_t f = sph_wfind(hdic, word.c_str(), list);
            if (f == SPH_ENOTFOUND)
                stop = ask(hdic, &fixed) != 0;
            else if (f < 0 && f != SPH_EAMBIGUOUS) {
                tell(r = f, word);
                break;
            }
        }
        if (fixed != word) {
            out.insert(out.end(), t.begin() + pos, t.begin() + wstart);
            out.insert(out.end(), fixed.begin(), fixed.end());
            replaced = dirty = true;
        } else {
            out.insert(out.end(), t.begin() + pos, t.begin() + at);
        }
        // The batch stands for the text up to the word's end.
        pos = at;
        if (out.size() > kBatch || pos >= end || stop) {
            if ((r = flush()) < 0)
                fom_stat(r);
        }
        if (pgo_abort())
            stop = true;
    }
    if (!out.empty() && r >= 0 && (r = flush()) < 0)
        fom_stat(r);
    usi_mset(form < 0 ? 0 : form);
    if (!replaced)
        return 0;
    return r < 0 ? -1 : 1;
}

int32_t fnc_splchk()
{
    return lt_onrange([](int32_t htxt, int32_t start, int32_t end, int32_t* growth) {
        return modt_spellchk(0, htxt, start, end, growth);
    });
}
