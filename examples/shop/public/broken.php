<?php

namespace Shop\Broken;

class Unfinished
{
    public function total(): int
    {
        return 1 + (2 * 3;
    }
}
