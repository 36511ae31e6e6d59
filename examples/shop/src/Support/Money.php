<?php

declare(strict_types=1);

namespace Shop\Support;

class Money
{
    public function __construct(private int $cents, private string $currency)
    {
    }

    public function add(Money $other): Money
    {
        return new Money($this->cents + $other->cents, $this->currency);
    }

    public function multiply(float $factor): Money
    {
        return new Money((int) round($this->cents * $factor), $this->currency);
    }

    public function format(): string
    {
        return sprintf('%d.%02d %s', intdiv($this->cents, 100), $this->cents % 100, $this->currency);
    }
}
