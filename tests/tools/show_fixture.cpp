#include "show_fixture.h"

// A short show on 40 s of music that uses every scene once, starts each
// school with 999, mutes and unmutes the music, and ends with 107.
const char kSoundShow[] =
    "interlude-tracks 1\n"
    "base sync\n"
    "\n"
    "track control1\n"
    "    0      4     hold\n"  // line 5
    "    100    1     hold\n"
    "    200    2     hold\n"
    "    201    3     hold\n"
    "    300    14    hold\n"
    "    340    9     hold\n"  // line 10
    "    380    10    hold\n"
    "    420    11    hold\n"
    "    460    12    hold\n"
    "    500    13    hold\n"
    "    540    18    hold\n"  // line 15
    "    580    6     hold\n"
    "    620    17    hold\n"
    "    640    15    hold\n"
    "    660    16    hold\n"
    "    680    7     hold\n"  // line 20
    "    720    8     hold\n"
    "    760    5     hold\n"
    "\n"
    "track control2\n"
    "    0      999   hold\n"  // line 25
    "    1      0     hold\n"
    "    100    1     hold\n"
    "    120    2     hold\n"
    "    140    3     hold\n"
    "    160    0     hold\n"  // line 30
    "    201    999   hold\n"
    "    202    1     linear\n"
    "    300    0     hold\n"
    "    340    999   hold\n"
    "    341    0     hold\n"  // line 35
    "    380    999   hold\n"
    "    381    0     hold\n"
    "    420    999   hold\n"
    "    421    0     hold\n"
    "    460    999   hold\n"  // line 40
    "    461    0     hold\n"
    "    500    999   hold\n"
    "    501    0     hold\n"
    "    540    999   hold\n"
    "    541    0     hold\n"  // line 45
    "    580    100   hold\n"
    "    600    105   hold\n"
    "    620    0     linear\n"
    "    700    1     hold\n"
    "    720    0.5   hold\n"  // line 50
    "    760    0     hold\n"
    "    780    107   hold\n"
    "\n"
    "track fish.x\n"
    "    1536   0     linear\n"  // line 55
    "    2048   64    hold\n"
    "    2304   0.2   linear\n"
    "    2504   40    hold\n"
    "    2560   0.2   linear\n"
    "    2860   60    hold\n"  // line 60
    "    3072   0     linear\n"
    "    3328   64    hold\n"
    "    3584   0     linear\n"
    "    3840   56    hold\n"
    "    4096   0     linear\n"  // line 65
    "    4368   60    hold\n";
