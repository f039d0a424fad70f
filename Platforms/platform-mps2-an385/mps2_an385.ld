/*
 * Memory of QEMU's mps2-an385 (ARM MPS2 with the AN385 Cortex-M3 image): the
 * program runs from the 4 MB SSRAM at address 0, which the machine loads with
 * the ELF; data, bss, the main stack and the small region _sbrk hands out live in
 * the RAM at 0x20000000. The RTOS heap is an array in bss.
 */
MEMORY
{
    CODE (rx) : ORIGIN = 0x00000000, LENGTH = 4M
    RAM (rwx) : ORIGIN = 0x20000000, LENGTH = 4M
}

ENTRY(reset_handler)

/* The main stack: main() before the scheduler starts, then every interrupt. */
__main_stack_size = 0x800;
/* What _sbrk may hand out; the malloc family itself uses the RTOS heap. */
__libc_heap_size = 0x400;

SECTIONS
{
    .vectors :
    {
        KEEP(*(.vectors))
    } > CODE

    .text :
    {
        *(.text .text.*)
        *(.rodata .rodata.*)
        KEEP(*(.init))
        KEEP(*(.fini))
        . = ALIGN(4);
        __preinit_array_start = .;
        KEEP(*(.preinit_array))
        __preinit_array_end = .;
        __init_array_start = .;
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
        __fini_array_start = .;
        KEEP(*(SORT(.fini_array.*)))
        KEEP(*(.fini_array))
        __fini_array_end = .;
        . = ALIGN(4);
    } > CODE

    .ARM.extab :
    {
        *(.ARM.extab* .gnu.linkonce.armextab.*)
    } > CODE

    .ARM.exidx :
    {
        __exidx_start = .;
        *(.ARM.exidx* .gnu.linkonce.armexidx.*)
        __exidx_end = .;
    } > CODE

    __data_load = LOADADDR(.data);
    .data : ALIGN(8)
    {
        __data_start = .;
        *(.data .data.*)
        . = ALIGN(8);
        __data_end = .;
    } > RAM AT > CODE

    .bss (NOLOAD) : ALIGN(8)
    {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(8);
        __bss_end = .;
    } > RAM

    .libc_heap (NOLOAD) : ALIGN(8)
    {
        __libc_heap_start = .;
        . += __libc_heap_size;
        __libc_heap_end = .;
    } > RAM

    .main_stack (NOLOAD) : ALIGN(8)
    {
        __main_stack_bottom = .;
        . += __main_stack_size;
        __main_stack_top = .;
    } > RAM
}
