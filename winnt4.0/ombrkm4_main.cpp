// The NT 4.0 kernel-mode graphics DLL: its entry (DrvEnableDriver) and
// everything behind it come from kernel/ and the shared sources; this file
// holds the deliverable's own glue, which is none so far.
