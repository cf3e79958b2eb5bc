// placeholder until the game core lands
