// placeholder until the engine has sources
