#include "render/outline_text.h"

// About 951 em long in font B: swept past in the seven minutes of the break it
// moves some two ems a second. Sentences stand apart by five spaces, so that
// the eye finds the next one as it comes in on the right.
const char kScrollMessage[] =
    "Hello hall, and welcome to the mid-compo break!     Grab a seat, grab a drink, and "
    "watch the fish while the orgas wrestle the next entries onto the big screen...     "
    "Yes, you have seven minutes: the clock up there does not lie, and it does not wait "
    "for you either.     So: go into the tunnel, pee, and come back with a beer. In that "
    "order, please.     What is on in the hall tonight: the old-skool compo is done and "
    "the votes are flowing, the wild compo is being untangled right now (someone brought a "
    "toaster again), and after the break come the 4k intros and then the big one, the PC "
    "demo compo.     The bar stays open until the last demo has faded to black, the food "
    "stand promises a third batch of fries, and the chill-out room has beanbags for "
    "everyone who was up coding until six this morning.     Lost a cable, a jacket or a "
    "friend? The info desk has a box full of all three.     Whoever parked a trolley of "
    "old monitors in front of the toilets: the queue would like a quiet word with you.     "
    "Please do not feed the fish: they are on a strict diet of polygons.     Fun fact: "
    "this whole interlude runs on one music track and a handful of keyframes. Nobody "
    "expects the sync tracks... and yes, this can be done on a C64, we know, we know, we "
    "know.     Greetings fly out to all the crews in the hall and far away:     Pixel "
    "Pirates - Null Pointer Posse - The Copper Cats - Rasterbeam - Sinus Brothers - "
    "Bitshift Bakery - Fade to Byte - Lazy Loaders - Vector Vikings - Nine Bit Knights - "
    "the Tracker Moms - Chiptune Cafe - Plasma Puddle - Blitter Boyz - Mode Seven Society "
    "- Kernel Panic Orchestra - Scanline Sisters - and everybody who never found a group "
    "name they liked...     Special hellos to the orgas and the tech crew, who have not "
    "slept since Thursday, to the bar team, and to the beamer, which did not overheat this "
    "year. Yet...     Rules of the hall: no cables across the aisles, no pants off before "
    "the wild compo, and no booze on the compo machines.     Remember to vote! A demo "
    "without votes is a tree falling in a forest with nobody there to hear the "
    "soundtrack.     The break is almost over: finish your beer, find your seat, and "
    "thanks for watching the fish!     See you on the big screen...";
