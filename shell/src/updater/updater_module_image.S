/* The updater module's shared object, carried whole inside the program (see updater_module_loader.cc).
   UVO_UPDATER_MODULE_FILE names the built module; it has its own section, so the program's size
   without it can be measured. */
  .section .uvo_updater_module,"a"
  .balign 64
  .globl kUpdaterModuleImage
  .type kUpdaterModuleImage, @object
kUpdaterModuleImage:
  .incbin UVO_UPDATER_MODULE_FILE
  .globl kUpdaterModuleImageEnd
  .type kUpdaterModuleImageEnd, @object
kUpdaterModuleImageEnd:
  .section .note.GNU-stack,"",%progbits
