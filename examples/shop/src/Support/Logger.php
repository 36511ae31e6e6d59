<?php

declare(strict_types=1);

namespace Shop\Support;

interface Logger
{
    public function log(string $message): void;
}

class EchoLogger implements Logger
{
    public function log(string $message): void
    {
        echo $message, PHP_EOL;
    }
}
