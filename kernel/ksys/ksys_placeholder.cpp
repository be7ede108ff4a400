// The operating-system names of the shared code, made of the engine's
// services, are added here as the shared code that calls them joins the
// kernel build.
