/*
 * Names for the flags cell of a GPIO specifier, <&controller pin flags>:
 * the kernel's direction bits (the drivers add the one they need) and no
 * flags at all. Other bits are the controller's own.
 */
#ifndef DT_BINDINGS_NIMBRA_GPIO_H
#define DT_BINDINGS_NIMBRA_GPIO_H

#define GPIO_FLAGS_NONE 0
#define GPIO_FLAG_INPUT 0x2
#define GPIO_FLAG_OUTPUT 0x4

#endif
