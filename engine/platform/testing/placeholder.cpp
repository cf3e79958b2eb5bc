// placeholder until the recording platform lands
