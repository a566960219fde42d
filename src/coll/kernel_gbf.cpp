/*
 * Lists the group builtins for the start-up binding, then creates two group types, each from its
 * generator names and a list of relations among them.
 */
#include "coll/kernel_gbf.h"

#include "builtins/dispatch.h"
#include "coll/type_gbf.h"

namespace Kernel_gbf {

std::vector<Registration::Binding> bindings() {
    using Registration::fn;
    using namespace Dispatch;
    return {
        fn("'smith", true, &bi_smith),
        fn("'unsmith", true, &bi_unsmith),
        fn("'order", true, &bi_order),
        fn("'following", false, &bi_following),
        fn("'neighbor", true, &bi_neighbor),
    };
}

void init() {
    Registration::run_block("GBF", bindings());
    using namespace Type_gbf;
    // Each relation stands for combination = 0.
    create_new_gbf("NEWS", {"West", "South", "East", "North"},
                   {add(gen("West"), gen("East")), add(gen("South"), gen("North"))});
    // The first four relations pair opposite directions, the last four tie each diagonal to two
    // sides: N + E - NE = 0 makes NE equal N + E. With E as (1, 0) and N as (0, 1), NE is (1, 1)
    // and SE is (1, -1).
    create_new_gbf("Moore", {"NW", "SW", "W", "S", "SE", "NE", "E", "N"},
                   {
                       add(gen("W"), gen("E")),
                       add(gen("S"), gen("N")),
                       add(gen("SE"), gen("NW")),
                       add(gen("SW"), gen("NE")),
                       sub(add(gen("N"), gen("E")), gen("NE")),
                       sub(add(gen("S"), gen("E")), gen("SE")),
                       sub(add(gen("N"), gen("W")), gen("NW")),
                       sub(add(gen("S"), gen("W")), gen("SW")),
                   });
}

}  // namespace Kernel_gbf
