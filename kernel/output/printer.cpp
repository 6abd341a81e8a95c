// The printer interface: printer errors reported as alerts, printer measures and the current
// form record.

#include "vxk/printer.h"

#include "vxk/alert.h"
#include "vxk/measure.h"

int16_t prn_error(int32_t, int32_t stat, int16_t retry)
{
    if (stat >= 0)
        return 1;
    int16_t n = 0;
    switch (stat) {
    case -330: n = 79; break;
    case -329: fom_alert(126, "PRN3_KONV"); break;
    case -319: return retry >= 0 ? 1 : 0;
    case -318: n = 84; break;
    case -317: n = 83; break;
    case -316: n = 82; break;
    case -315: break;
    case -314: n = 51; break;
    case -313: fom_stat(-4); break;
    case -311: n = 81; break;
    default:
        // Other printer codes come here from fom_stat; handing them back would never end.
        if (stat < -330 || stat > -311)
            fom_stat(stat);
        return 0;
    }
    if (n)
        fom_alert(n);
    return retry > 0 && fom_alert(85) == 1 ? 1 : 0;
}

int32_t prn_load(const char*) { return -1; }

int32_t prn_form(uint32_t* pw, uint32_t* ph, uint32_t* ppw, uint32_t* pph, int32_t* plmg, int32_t* ptmg, int32_t,
                 int16_t* prot, int16_t)
{
    *pw = *ph = *ppw = *pph = 0;
    *plmg = *ptmg = 0;
    *prot = 0;
    return 311;
}

int32_t prn_mconv(int16_t midx, int32_t val)
{
    pm_mset(midx);
    return mca_m(val, MEA_BASE2, MEA_BASE, 0, 0);
}

MXFP_FORM* prn_cform()
{
    static MXFP_FORM form{};
    return &form;
}
